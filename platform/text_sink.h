#pragma once

#include <string>
#include <string_view>

namespace dayvane::platform {

// Where text statements go: a file, or a string in the tests. Lines end with carriage return
// and line feed.
class TextSink {
public:
    virtual ~TextSink() = default;

    virtual void Write(std::string_view text) = 0;
    // Writes a text without copying it: the caller keeps it unchanged until the sink is done.
    virtual void WriteBorrowed(std::string_view text) { Write(text); }

    void EndLine() { Write("\r\n"); }
    void WriteLine(std::string_view text) {
        Write(text);
        EndLine();
    }
};

// Text statements gathered into one string.
class StringSink final : public TextSink {
public:
    void Write(std::string_view text) override { text_.append(text); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace dayvane::platform
