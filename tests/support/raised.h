#pragma once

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

} // namespace dayvane::test
