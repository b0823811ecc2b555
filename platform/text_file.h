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
    // An unnamed file in the folder (O_TMPFILE), linked in through /proc once written; refused
    // with EOPNOTSUPP where /proc is missing, since it could never be linked in then.
    virtual int OpenUnnamed(int folderFd, mode_t mode) const;

    static const FileCalls& System();
};

// A text file written in statements, every failure raising InOutError with its code.
//
// Statements are gathered in memory and reach the file only on Close, in one gathered write, so
// a file abandoned before Close (an error anywhere) stays as it was. Rewrite already opens what
// Close will write to, so a name that cannot be written fails there.
//
// A regular file is replaced the careful way: an unnamed temporary file beside it (a named one
// where the system has none), synced, linked in under a temporary name, renamed over the file,
// and the folder synced. Where renaming would change what the file is (its owner or group, its
// other hard links, a folder that takes no new names), it is rewritten in place without ever
// losing the old content (RewriteInPlace). Devices and pipes are written as streams, opened
// without blocking, so that a pipe that nobody reads fails at once.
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

    // How Close puts the text in place.
    enum class Route { Replace, InPlace, Stream };

    bool OpenReplacement(const std::optional<Kept>& kept);
    void OpenInPlace(Route route);
    std::size_t Length() const;
    void WriteAll();
    void Replace();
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
    Route route_ = Route::Replace;
};

// The name a file being replaced has for a moment in its folder: hidden, the file's name (or its
// longest prefix of whole UTF-8 characters that keeps the name legal), `unique`, then ".tmp".
std::string TemporaryNameFor(std::string_view fileName, std::string_view unique);

// The name of the copy an in-place rewrite keeps of the file's old content, hidden beside it.
std::string BackupNameFor(std::string_view fileName);

} // namespace dayvane::platform
