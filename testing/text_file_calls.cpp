/*
 * Replacements for the file calls that cut writes short, fail them, fail syncs, record syncs or
 * refuse unnamed files. The two write variants share one clipping helper and still write real
 * bytes, so the caller's handling of partial results meets a real file.
 */
#include "testing/text_file_calls.h"

#include "testing/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dayvane::test {

namespace {

// The first `most` bytes of the parts.
std::vector<iovec> Clipped(const iovec* parts, int count, std::size_t most) {
    // Parts of 4 and 6 bytes with a limit of 7 become 4 and 3; the caller's array stays unchanged.
    std::vector<iovec> clipped;
    for (int n = 0; n < count && most > 0; ++n) {
        const std::size_t size = std::min(parts[n].iov_len, most);
        clipped.push_back({parts[n].iov_base, size});
        most -= size;
    }
    return clipped;
}

} // namespace

ssize_t ShortWrites::WriteGathered(int fd, const iovec* parts, int count) const {
    const std::vector<iovec> clipped = Clipped(parts, count, most_);
    return writev(fd, clipped.data(), static_cast<int>(clipped.size()));
}

ssize_t FailAfter::WriteGathered(int fd, const iovec* parts, int count) const {
    if (room_ == 0) {
        errno = error_;
        return -1;
    }
    const std::vector<iovec> clipped = Clipped(parts, count, room_);
    const ssize_t written = writev(fd, clipped.data(), static_cast<int>(clipped.size()));
    // Only bytes that went out use up room: with room for 10, a 16-byte write returns 10 and the
    // next call fails.
    if (written > 0)
        room_ -= static_cast<std::size_t>(written);
    return written;
}

int FailingSyncs::Sync(int) const {
    errno = error_;
    return -1;
}

// Reads the page before syncing, so the record shows whether the new text was already in place.
// Replacing "old page" by rename records the file with the old page, then the folder with the new.
int WatchedSyncs::Sync(int fd) const {
    struct stat status {};
    fstat(fd, &status);
    if (!seen_.empty())
        seen_ += "; ";
    seen_ += S_ISDIR(status.st_mode) ? "folder" : "file";
    seen_ += ReadBytes(page_) == "old page" ? " synced holding the old page"
                                            : " synced holding the new page";
    return fsync(fd);
}

int NoUnnamedFiles::OpenUnnamed(int, mode_t) const {
    errno = EOPNOTSUPP;
    return -1;
}

} // namespace dayvane::test
