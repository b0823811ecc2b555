#pragma once

#include "platform/text_sink.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/uio.h>
#include <vector>

namespace dayvane::platform {

// The system calls that put a file's bytes on disk. Tests replace them to fail a write part-way
// or to see that the file was synced.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual ssize_t WriteGathered(int fd, const iovec* parts, int count) const;
    virtual int Sync(int fd) const;

    static const FileCalls& System();
};

// A text file written in statements, every failure raising InOutError with its code.
//
// Statements are gathered in memory and reach the file only on Close, in one gathered write, so
// a file abandoned before Close (an error anywhere) stays as it was. Rewrite already opens what
// Close will write to, so a name that cannot be written fails there.
//
// A regular file is replaced the careful way: an anonymous temporary file beside it, synced,
// linked in under a temporary name, renamed over the file, and the folder synced. Where renaming
// would change what the file is (its owner or group, its other hard links, a folder that takes
// no new names), it is rewritten in place instead, as devices and pipes are; those are opened
// without blocking, so a pipe that nobody reads fails at once.
class TextFile final : public TextSink {
public:
    explicit TextFile(const FileCalls& calls = FileCalls::System());
    ~TextFile() override;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Binds the file to a name; nothing is touched yet.
    void Assign(std::string name);
    // Opens the file for replacing; its old content stays until Close.
    void Rewrite();
    void Write(std::string_view text) override;
    void WriteBorrowed(std::string_view text) override;
    // Writes everything, makes it durable and puts it in place of the old content.
    void Close();

private:
    struct Kept {
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
    };
    // A run of the text: bytes of our own from `Offset`, or borrowed bytes at `Borrowed`.
    struct Segment {
        const char* Borrowed;
        std::size_t Offset;
        std::size_t Size;
    };

    bool OpenReplacement(const std::optional<Kept>& kept);
    void OpenInPlace(bool truncate);
    void WriteAll();
    void KeepOwnerAndMode();
    void LinkIn();
    void Abandon() noexcept;

    const FileCalls& calls_;
    std::string name_;
    std::string target_;
    std::string baseName_;
    std::string temporaryName_;
    std::optional<Kept> kept_;
    std::string bytes_;
    std::vector<Segment> segments_;
    int fd_ = -1;
    int folderFd_ = -1;
    bool anonymous_ = false;
    bool inPlace_ = false;
    bool truncate_ = false;
};

// The name a file being replaced has for a moment in its folder: hidden, the file's name (or its
// longest prefix of whole UTF-8 characters that keeps the name legal), `unique`, then ".tmp".
std::string TemporaryNameFor(std::string_view fileName, std::string_view unique);

} // namespace dayvane::platform
