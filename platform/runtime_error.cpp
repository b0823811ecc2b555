#include "platform/runtime_error.h"

#include <cerrno>
#include <optional>

namespace dayvane::platform {

namespace {

std::string MessageOfCode(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

} // namespace

InOutError::InOutError(int code) : InOutError(code, MessageOfCode(code)) {}

InOutError::InOutError(int code, const std::string& message) : RuntimeError(message), code_(code) {}

namespace {

// The numbered code users know for an errno value, where there is one.
std::optional<int> KnownCode(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOSPC:
    case EDQUOT:
        return 112;
    case ENAMETOOLONG:
        return 206;
    default:
        return std::nullopt;
    }
}

} // namespace

InOutError InOutError::FromErrno(int error) {
    // Unmapped system errors keep their own number, so "I/O error 5" for EIO never turns into
    // "File access denied".
    const std::optional<int> known = KnownCode(error);
    InOutError made =
        known ? InOutError(*known) : InOutError(error, "I/O error " + std::to_string(error));
    made.systemError_ = error;
    return made;
}

std::string FormatMessage(std::string_view pattern, std::string_view value) {
    std::string text(pattern);
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace dayvane::platform
