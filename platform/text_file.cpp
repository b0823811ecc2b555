#include "platform/text_file.h"

#include "platform/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

namespace {

constexpr int MaxLinkHops = 40;
constexpr std::size_t MaxNameLength = NAME_MAX;
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t UniqueLength = 6;
constexpr std::size_t PageReserve = 16 * 1024;

[[noreturn]] void RaiseErrno(int error) {
    throw InOutError::FromErrno(error);
}

// Follows links to the file a name finally stands for, so that replacing a link replaces what
// it points to. Fills `status` with that file's status; gives 0 or the errno of the failure.
int FollowLinks(std::string& path, struct stat& status) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        if (lstat(path.c_str(), &status) != 0)
            return errno;
        if (!S_ISLNK(status.st_mode))
            return 0;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error)
            return error.value();
        path = (std::filesystem::path(path).parent_path() / link).string();
    }
    return ELOOP;
}

std::string UniqueText() {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string text(UniqueLength, ' ');
    for (char& c : text)
        c = letters[pick(generator)];
    return text;
}

bool IsInGroup(gid_t group) {
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = getgroups(count, groups.data());
    return filled > 0 &&
           std::find(groups.begin(), groups.begin() + filled, group) != groups.begin() + filled;
}

// Whether a new file of ours can be given the owner and group of `existing`.
bool CanKeepOwner(const struct stat& existing) {
    const uid_t user = geteuid();
    if (user == 0)
        return true;
    return existing.st_uid == user && (existing.st_gid == getegid() || IsInGroup(existing.st_gid));
}

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// O_TMPFILE is refused by filesystems that cannot hold a file without a name.
bool IsUnsupportedAnonymousFile(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Closes a descriptor on the way out of a failure, keeping that failure's errno.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    close(fd);
    errno = saved;
}

} // namespace

ssize_t FileCalls::WriteGathered(int fd, const iovec* parts, int count) const {
    return writev(fd, parts, count);
}

int FileCalls::Sync(int fd) const {
    return fsync(fd);
}

const FileCalls& FileCalls::System() {
    static const FileCalls calls;
    return calls;
}

std::string TemporaryNameFor(std::string_view fileName, std::string_view unique) {
    const std::size_t room = MaxNameLength - 2 - unique.size() - TemporarySuffix.size();
    std::size_t cut = std::min(fileName.size(), room);
    // Never split a character: back off over UTF-8 continuation bytes.
    while (cut > 0 && cut < fileName.size() &&
           (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80)
        --cut;
    std::string name = ".";
    name.append(fileName.substr(0, cut)).append(".").append(unique).append(TemporarySuffix);
    return name;
}

TextFile::TextFile(const FileCalls& calls) : calls_(calls) {}

TextFile::~TextFile() {
    Abandon();
}

void TextFile::Assign(std::string name) {
    name_ = std::move(name);
}

void TextFile::Rewrite() {
    Abandon();
    // A month's page without long messages fits without growing.
    bytes_.reserve(PageReserve);
    target_ = name_;
    struct stat existing {};
    if (const int error = FollowLinks(target_, existing); error != 0) {
        if (error != ENOENT)
            RaiseErrno(error);
        OpenReplacement(std::nullopt);
        return;
    }
    if (S_ISDIR(existing.st_mode))
        RaiseErrno(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
        OpenInPlace(false);
        return;
    }
    // A file without any write permission is read-only even for the superuser, as a read-only
    // page is elsewhere.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        RaiseErrno(EACCES);
    const bool replaceable = existing.st_nlink == 1 && CanKeepOwner(existing);
    if (replaceable && OpenReplacement(Kept{existing.st_uid, existing.st_gid,
                                            static_cast<mode_t>(existing.st_mode & 07777)}))
        return;
    OpenInPlace(true);
}

// Opens the folder and an anonymous file in it. Gives false, with nothing open, when the folder
// takes no new file but the existing one may still be rewritten in place.
bool TextFile::OpenReplacement(const std::optional<Kept>& kept) {
    const std::filesystem::path path(target_);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    baseName_ = path.filename().string();
    // The owner may write the file only with the owner's write bit; the superuser always may.
    if (kept && geteuid() != 0 && (kept->Mode & S_IWUSR) == 0)
        RaiseErrno(EACCES);

    folderFd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0)
        RaiseErrno(errno);
    const mode_t mode = kept ? kept->Mode : 0666;
    fd_ = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    anonymous_ = fd_ >= 0;
    if (fd_ < 0 && IsUnsupportedAnonymousFile(errno)) {
        do {
            temporaryName_ = TemporaryNameFor(baseName_, UniqueText());
            fd_ = openat(folderFd_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         mode);
        } while (fd_ < 0 && errno == EEXIST);
        if (fd_ < 0)
            temporaryName_.clear();
    }
    if (fd_ < 0) {
        const int error = errno;
        close(folderFd_);
        folderFd_ = -1;
        if (kept && IsPermissionError(error))
            return false;
        RaiseErrno(error);
    }
    kept_ = kept;
    return true;
}

void TextFile::OpenInPlace(bool truncate) {
    // Without blocking: opening a pipe that nobody reads would otherwise wait for a reader.
    fd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        RaiseErrno(errno);
    // Writes may wait for a reader that is there; only the open must not.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        RaiseErrno(errno);
    inPlace_ = true;
    truncate_ = truncate;
}

void TextFile::Write(std::string_view text) {
    if (!segments_.empty() && segments_.back().Borrowed == nullptr) {
        segments_.back().Size += text.size();
    } else {
        segments_.push_back({nullptr, bytes_.size(), text.size()});
    }
    bytes_.append(text);
}

void TextFile::WriteBorrowed(std::string_view text) {
    segments_.push_back({text.data(), 0, text.size()});
}

void TextFile::WriteAll() {
    std::vector<iovec> parts;
    parts.reserve(segments_.size());
    for (const Segment& segment : segments_) {
        if (segment.Size == 0)
            continue;
        const char* start =
            segment.Borrowed != nullptr ? segment.Borrowed : bytes_.data() + segment.Offset;
        parts.push_back({const_cast<char*>(start), segment.Size});
    }
    std::size_t next = 0;
    while (next < parts.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
        const ssize_t written = calls_.WriteGathered(fd_, parts.data() + next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno);
        }
        // Step over what went out; a short write leaves the rest of a part for the next call.
        auto left = static_cast<std::size_t>(written);
        while (next < parts.size() && left >= parts[next].iov_len) {
            left -= parts[next].iov_len;
            ++next;
        }
        if (left > 0) {
            parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
}

void TextFile::KeepOwnerAndMode() {
    if ((kept_->Owner != geteuid() || kept_->Group != getegid()) &&
        fchown(fd_, kept_->Owner, kept_->Group) != 0)
        RaiseErrno(errno);
    // The umask may have taken bits from the mode the file was created with.
    if (fchmod(fd_, kept_->Mode) != 0)
        RaiseErrno(errno);
}

void TextFile::LinkIn() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (;;) {
        temporaryName_ = TemporaryNameFor(baseName_, UniqueText());
        if (linkat(AT_FDCWD, self.c_str(), folderFd_, temporaryName_.c_str(), AT_SYMLINK_FOLLOW) ==
            0)
            return;
        const int error = errno;
        temporaryName_.clear();
        if (error != EEXIST)
            RaiseErrno(error);
    }
}

void TextFile::Close() {
    if (fd_ < 0)
        RaiseErrno(EBADF);
    if (inPlace_ && truncate_ && ftruncate(fd_, 0) != 0)
        RaiseErrno(errno);
    WriteAll();
    if (kept_)
        KeepOwnerAndMode();
    if ((!inPlace_ || truncate_) && calls_.Sync(fd_) != 0)
        RaiseErrno(errno);
    if (!inPlace_) {
        if (anonymous_)
            LinkIn();
        if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, baseName_.c_str()) != 0)
            RaiseErrno(errno);
        temporaryName_.clear();
        if (calls_.Sync(folderFd_) != 0)
            RaiseErrno(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
        RaiseErrno(errno);
    Abandon();
}

void TextFile::Abandon() noexcept {
    if (fd_ >= 0)
        CloseKeepingErrno(fd_);
    fd_ = -1;
    if (!temporaryName_.empty())
        unlinkat(folderFd_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    if (folderFd_ >= 0)
        CloseKeepingErrno(folderFd_);
    folderFd_ = -1;
    kept_.reset();
    anonymous_ = inPlace_ = truncate_ = false;
    bytes_.clear();
    segments_.clear();
}

} // namespace dayvane::platform
