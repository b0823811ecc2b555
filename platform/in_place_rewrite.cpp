#include "platform/in_place_rewrite.h"

#include "platform/file_steps.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

namespace {

using steps::RaiseErrno;

constexpr std::size_t ReadChunk = 64 * 1024;
// Only the writer may read the copy, whoever may read the file.
constexpr mode_t BackupMode = 0600;

// The file's whole content, or nothing where the file was opened for writing only.
std::optional<std::string> ReadOld(int fd) {
    std::string old;
    for (;;) {
        const std::size_t had = old.size();
        old.resize(had + ReadChunk);
        const ssize_t got = pread(fd, old.data() + had, ReadChunk, static_cast<off_t>(had));
        if (got < 0) {
            if (errno == EINTR) {
                old.resize(had);
                continue;
            }
            if (errno == EBADF)
                return std::nullopt;
            RaiseErrno(errno);
        }
        old.resize(had + static_cast<std::size_t>(got));
        if (got == 0)
            return old;
    }
}

// The backup beside the file while it is rewritten.
class Backup {
public:
    // Makes the copy durable under the backup's name. A backup already there is kept: it is
    // the whole old file of a rewrite that was cut short, when the file itself may be torn.
    // Where the folder takes no new names there is none.
    Backup(const InPlaceTarget& target, const std::string& old, const FileCalls& calls)
        : folderFd_(target.FolderFd), name_(BackupNameFor(target.BaseName)) {
        if (folderFd_ < 0)
            return;
        struct stat existing {};
        if (fstatat(folderFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            present_ = S_ISREG(existing.st_mode);
            return;
        }
        steps::NewFile copy = steps::CreateBeside(folderFd_, target.BaseName, BackupMode, calls);
        if (copy.Fd < 0)
            return;
        int error = steps::WriteAt(copy.Fd, old, 0);
        if (error == 0 && calls.Sync(copy.Fd) != 0)
            error = errno;
        if (error == 0)
            error = steps::LinkAs(copy, folderFd_, name_);
        close(copy.Fd);
        if (error != 0) {
            if (!copy.TemporaryName.empty())
                unlinkat(folderFd_, copy.TemporaryName.c_str(), 0);
            RaiseErrno(error);
        }
        present_ = ours_ = true;
        if (calls.Sync(folderFd_) != 0) {
            const int syncError = errno;
            Remove();
            RaiseErrno(syncError);
        }
    }

    // After the file is whole again: no backup is needed any more, ours or an earlier one.
    void Remove() noexcept {
        if (present_)
            unlinkat(folderFd_, name_.c_str(), 0);
        present_ = ours_ = false;
    }

    // After a failure that left the file as it was: an earlier backup stays.
    void Discard() noexcept {
        if (ours_)
            Remove();
    }

private:
    int folderFd_;
    std::string name_;
    bool present_ = false;
    bool ours_ = false;
};

void Reserve(int fd, std::size_t length) {
    if (length == 0)
        return;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        RaiseErrno(errno);
}

// Cuts what is left of a longer old content.
void CutTo(int fd, std::size_t length) {
    struct stat status {};
    if (fstat(fd, &status) != 0)
        RaiseErrno(errno);
    if (static_cast<std::size_t>(status.st_size) > length &&
        ftruncate(fd, static_cast<off_t>(length)) != 0)
        RaiseErrno(errno);
}

bool PutBack(int fd, const std::string& old, const FileCalls& calls) noexcept {
    return steps::WriteAt(fd, old, 0) == 0 && ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
           calls.Sync(fd) == 0;
}

} // namespace

void RewriteInPlace(const InPlaceTarget& target, std::size_t length,
                    const std::function<void()>& writeNew, const FileCalls& calls) {
    const std::optional<std::string> old = ReadOld(target.Fd);
    std::optional<Backup> backup;
    if (old)
        backup.emplace(target, *old, calls);
    try {
        Reserve(target.Fd, length);
        if (lseek(target.Fd, 0, SEEK_SET) != 0)
            RaiseErrno(errno);
        writeNew();
        CutTo(target.Fd, length);
        if (calls.Sync(target.Fd) != 0)
            RaiseErrno(errno);
    } catch (...) {
        if (backup && PutBack(target.Fd, *old, calls))
            backup->Discard();
        throw;
    }
    if (backup)
        backup->Remove();
}

} // namespace dayvane::platform
