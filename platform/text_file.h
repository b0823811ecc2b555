#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dayvane::platform {

// A text file written in statements, every failure raising InOutError with its code.
//
// A regular file is never rewritten in place: Rewrite creates a temporary file beside it and
// Close moves that over the name only once everything has been written. Until then an existing
// file stays as it was, and a file abandoned before Close (an error anywhere) leaves nothing
// behind. Names that are not regular files (devices such as /dev/full) are written in place.
class TextFile {
public:
    // Bytes held back before they are handed to the system.
    static constexpr std::size_t DefaultBufferSize = 64 * 1024;

    explicit TextFile(std::size_t bufferSize = DefaultBufferSize);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Binds the file to a name; nothing is touched yet.
    void Assign(std::string name);
    // Creates the file empty, replacing any file of the bound name once closed.
    void Rewrite();
    void Write(std::string_view text);
    // Writes the text and ends the line with carriage return and line feed.
    void WriteLine(std::string_view text);
    void Close();

private:
    void CreateBeside(const std::string& target);
    void Flush();
    void KeepMode();
    void Abandon() noexcept;

    std::size_t bufferSize_;
    std::string name_;
    std::string target_;
    std::string temporary_;
    std::optional<mode_t> keptMode_;
    std::string buffer_;
    int fd_ = -1;
};

} // namespace dayvane::platform
