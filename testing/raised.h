#pragma once

#include "platform/runtime_error.h"

#include <string>

namespace dayvane::test {

// The message of the Error that running the action raises, or "(nothing raised)".
template <class Error, class Action> std::string RaisedMessage(Action&& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(nothing raised)";
}

// The numbered code of the I/O error that running the action raises, or 0.
template <class Action> int RaisedCode(Action&& action) {
    try {
        action();
    } catch (const platform::InOutError& error) {
        return error.Code();
    }
    return 0;
}

} // namespace dayvane::test
