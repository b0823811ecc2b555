#include "platform/text_file.h"

#include "platform/file_steps.h"
#include "platform/in_place_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

namespace {

using steps::CloseKeepingErrno;
using steps::RaiseErrno;

constexpr int MaxLinkHops = 40;
constexpr std::size_t MaxNameLength = NAME_MAX;
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view BackupSuffix = ".dayvane-backup";
constexpr std::size_t PageReserve = 16 * 1024;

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

// A name hidden beside `fileName`: a dot, the name (or its longest prefix of whole UTF-8
// characters that keeps the whole legal), then `suffix`.
std::string HiddenNameFor(std::string_view fileName, std::string_view suffix) {
    const std::size_t room = MaxNameLength - 1 - suffix.size();
    std::size_t cut = std::min(fileName.size(), room);
    // Never split a character: back off over UTF-8 continuation bytes.
    while (cut > 0 && cut < fileName.size() &&
           (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80)
        --cut;
    std::string name = ".";
    name.append(fileName.substr(0, cut)).append(suffix);
    return name;
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

} // namespace

ssize_t FileCalls::WriteGathered(int fd, const iovec* parts, int count) const {
    return writev(fd, parts, count);
}

int FileCalls::Sync(int fd) const {
    return fsync(fd);
}

int FileCalls::OpenUnnamed(int folderFd, mode_t mode) const {
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

const FileCalls& FileCalls::System() {
    static const FileCalls calls;
    return calls;
}

std::string TemporaryNameFor(std::string_view fileName, std::string_view unique) {
    std::string suffix = ".";
    suffix.append(unique).append(TemporarySuffix);
    return HiddenNameFor(fileName, suffix);
}

std::string BackupNameFor(std::string_view fileName) {
    return HiddenNameFor(fileName, BackupSuffix);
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
    const int error = FollowLinks(target_, existing);
    baseName_ = std::filesystem::path(target_).filename().string();
    if (error != 0) {
        if (error != ENOENT)
            RaiseErrno(error);
        OpenReplacement(std::nullopt);
        return;
    }
    if (S_ISDIR(existing.st_mode))
        RaiseErrno(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
        OpenInPlace(Route::Stream);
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
    OpenInPlace(Route::InPlace);
}

// Opens the folder and a new file in it. Gives false, with nothing open, when the folder takes
// no new file but the existing one may still be rewritten in place.
bool TextFile::OpenReplacement(const std::optional<Kept>& kept) {
    // The owner may write the file only with the owner's write bit; the superuser always may.
    if (kept && geteuid() != 0 && (kept->Mode & S_IWUSR) == 0)
        RaiseErrno(EACCES);

    folderFd_ = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0)
        RaiseErrno(errno);
    steps::NewFile file =
        steps::CreateBeside(folderFd_, baseName_, kept ? kept->Mode : 0666, calls_);
    if (file.Fd < 0) {
        const int error = errno;
        close(folderFd_);
        folderFd_ = -1;
        if (kept)
            return false;
        RaiseErrno(error);
    }
    fd_ = file.Fd;
    temporaryName_ = std::move(file.TemporaryName);
    kept_ = kept;
    route_ = Route::Replace;
    return true;
}

void TextFile::OpenInPlace(Route route) {
    // Without blocking: opening a pipe that nobody reads would otherwise wait for a reader.
    // A regular file is also opened for reading where it may be, to keep its old content.
    const int flags = O_NONBLOCK | O_CLOEXEC;
    fd_ = route == Route::InPlace ? open(target_.c_str(), O_RDWR | flags) : -1;
    if (fd_ < 0)
        fd_ = open(target_.c_str(), O_WRONLY | flags);
    if (fd_ < 0)
        RaiseErrno(errno);
    // Writes may wait for a reader that is there; only the open must not.
    const int status = fcntl(fd_, F_GETFL);
    if (status < 0 || fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0)
        RaiseErrno(errno);
    if (route == Route::InPlace)
        folderFd_ = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    route_ = route;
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

std::size_t TextFile::Length() const {
    std::size_t length = 0;
    for (const Segment& segment : segments_)
        length += segment.Size;
    return length;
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

// Gives an unnamed file a temporary name, from which it is renamed over the file.
void TextFile::LinkIn() {
    steps::NewFile file{fd_, {}};
    for (;;) {
        const int error = steps::LinkAs(file, folderFd_, steps::FreshTemporaryName(baseName_));
        if (error == 0)
            break;
        if (error != EEXIST)
            RaiseErrno(error);
    }
    temporaryName_ = std::move(file.TemporaryName);
}

void TextFile::Replace() {
    WriteAll();
    if (kept_)
        KeepOwnerAndMode();
    if (calls_.Sync(fd_) != 0)
        RaiseErrno(errno);
    if (temporaryName_.empty())
        LinkIn();
    if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, baseName_.c_str()) != 0)
        RaiseErrno(errno);
    temporaryName_.clear();
    if (calls_.Sync(folderFd_) != 0)
        RaiseErrno(errno);
}

void TextFile::Close() {
    if (fd_ < 0)
        RaiseErrno(EBADF);
    switch (route_) {
    case Route::Replace:
        Replace();
        break;
    case Route::InPlace:
        RewriteInPlace(
            {fd_, folderFd_, baseName_}, Length(), [this] { WriteAll(); }, calls_);
        break;
    case Route::Stream:
        WriteAll();
        break;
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
    route_ = Route::Replace;
    bytes_.clear();
    segments_.clear();
}

} // namespace dayvane::platform
