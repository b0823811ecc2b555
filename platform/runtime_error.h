#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dayvane::platform {

// Every error the run-time layer raises; the application's guard shows its message.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that cannot be read as the value asked for.
class ConvertError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// A failed file operation, carrying its numbered I/O error code.
class InOutError : public RuntimeError {
public:
    explicit InOutError(int code);

    // Maps an errno value onto the numbered codes users know from the run-time library.
    static InOutError FromErrno(int error);

    int Code() const { return code_; }
    // The errno value the error came from; 0 for one raised by its code alone.
    int SystemError() const { return systemError_; }

private:
    InOutError(int code, const std::string& message);

    int code_;
    int systemError_ = 0;
};

// Fills the single "%s" of a message pattern.
std::string FormatMessage(std::string_view pattern, std::string_view value);

} // namespace dayvane::platform
