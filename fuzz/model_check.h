#pragma once

#include "platform/runtime_error.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace dayvane::fuzz {

[[noreturn]] inline void Disagree(std::string_view text, const char* what) {
    std::fprintf(stderr, "reader and model disagree on '%.*s': %s\n", static_cast<int>(text.size()),
                 text.data(), what);
    std::abort();
}

// Reads the text and aborts, naming it, where the reader and the model differ: in accepting
// it, in the value read, or in the message of the rejection ("'<text>" + rejection).
template <class Value, class Read>
void CheckAgainstModel(std::string_view text, const std::optional<Value>& expected, Read read,
                       std::string_view rejection) {
    try {
        const Value value = read();
        if (!expected)
            Disagree(text, "accepted a text the model rejects");
        if (!(value == *expected))
            Disagree(text, "read another value");
    } catch (const platform::ConvertError& error) {
        if (expected)
            Disagree(text, "rejected a text the model accepts");
        // what() ends at the first NUL byte of the text, as any C string would.
        const std::string message = "'" + std::string(text) + std::string(rejection);
        if (std::string(error.what()) != message.substr(0, message.find('\0')))
            Disagree(text, "raised another message");
    }
}

} // namespace dayvane::fuzz
