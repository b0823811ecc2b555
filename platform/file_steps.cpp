/*
 * Supplies the low-level steps for building a new file out of sight and then giving it a name.
 * CreateBeside makes the file, WriteAt fills it and LinkAs publishes it, while TemporaryName in
 * the NewFile they share tells which name, if there is one, a clean-up has to remove. The
 * descriptor stays the caller's to close.
 */
#include "platform/file_steps.h"

#include "platform/runtime_error.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace dayvane::platform::steps {

namespace {

constexpr std::size_t UniqueLength = 6;

std::string UniqueText() {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string text(UniqueLength, ' ');
    for (char& c : text)
        c = letters[pick(generator)];
    return text;
}

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// O_TMPFILE is refused by filesystems that cannot hold a file without a name, and by our own
// seam where the file could never be linked in.
bool IsUnsupportedUnnamedFile(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

void RaiseErrno(int error) {
    throw InOutError::FromErrno(error);
}

std::string FreshTemporaryName(std::string_view baseName) {
    return TemporaryNameFor(baseName, UniqueText());
}

NewFile CreateBeside(int folderFd, std::string_view baseName, mode_t mode, const FileCalls& calls) {
    NewFile file;
    file.Fd = calls.OpenUnnamed(folderFd, mode);
    if (file.Fd < 0 && IsUnsupportedUnnamedFile(errno)) {
        do {
            // O_EXCL refuses a name that is taken, so no existing file is opened; another name is
            // drawn until one is free.
            file.TemporaryName = FreshTemporaryName(baseName);
            file.Fd = openat(folderFd, file.TemporaryName.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (file.Fd < 0 && errno == EEXIST);
        // No file was made, so no name may stay behind for a caller to unlink.
        if (file.Fd < 0)
            file.TemporaryName.clear();
    }
    if (file.Fd < 0 && !IsPermissionError(errno))
        RaiseErrno(errno);
    return file;
}

int LinkAs(NewFile& file, int folderFd, const std::string& name) {
    if (file.TemporaryName.empty()) {
        // An unnamed file is reached through its descriptor's entry in /proc; AT_SYMLINK_FOLLOW
        // links the file behind that entry, not the entry itself.
        const std::string self = "/proc/self/fd/" + std::to_string(file.Fd);
        if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
    } else {
        // Unlike a rename, linkat fails with EEXIST instead of replacing a file. On success the
        // file has two names until the hidden one is dropped.
        if (linkat(folderFd, file.TemporaryName.c_str(), folderFd, name.c_str(), 0) != 0)
            return errno;
        unlinkat(folderFd, file.TemporaryName.c_str(), 0);
    }
    file.TemporaryName = name;
    return 0;
}

int WriteAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // If 4 of 10 bytes were taken at offset 0, the next round writes the other 6 at offset 4.
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

void CloseKeepingErrno(int fd) {
    // close may set errno itself, which would hide the failure being reported.
    const int saved = errno;
    close(fd);
    errno = saved;
}

} // namespace dayvane::platform::steps
