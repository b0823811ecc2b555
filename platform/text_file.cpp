#include "platform/text_file.h"

#include "platform/runtime_error.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

namespace {

constexpr int MaxLinkHops = 40;
constexpr std::size_t MaxKeptNameLength = 32;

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

std::string RandomSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

} // namespace

TextFile::TextFile(std::size_t bufferSize) : bufferSize_(bufferSize) {}

TextFile::~TextFile() {
    Abandon();
}

void TextFile::Assign(std::string name) {
    name_ = std::move(name);
}

void TextFile::Rewrite() {
    Abandon();
    target_ = name_;
    struct stat existing {};
    if (const int error = FollowLinks(target_, existing); error != 0) {
        if (error != ENOENT)
            RaiseErrno(error);
        keptMode_.reset();
        CreateBeside(target_);
        return;
    }
    if (S_ISDIR(existing.st_mode))
        RaiseErrno(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
        fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            RaiseErrno(errno);
        return;
    }
    // The page must be one that could be rewritten in place. A page without any write
    // permission is read-only even for the superuser, as a read-only page is elsewhere.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        RaiseErrno(EACCES);
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseErrno(errno);
    keptMode_ = existing.st_mode & 07777;
    CreateBeside(target_);
}

void TextFile::CreateBeside(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    // A short stem keeps the temporary name legal whatever the length of the page's name.
    const std::string stem = path.filename().string().substr(0, MaxKeptNameLength);
    for (;;) {
        std::string candidate = folder + "/." + stem + "." + RandomSuffix() + ".tmp";
        fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   keptMode_.value_or(0666));
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST)
            RaiseErrno(errno);
    }
}

void TextFile::Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= bufferSize_)
        Flush();
}

void TextFile::WriteLine(std::string_view text) {
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= bufferSize_)
        Flush();
}

void TextFile::Flush() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t count = write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    buffer_.clear();
}

void TextFile::KeepMode() {
    // The umask may have taken bits from the replaced page's permissions.
    struct stat created {};
    if (fstat(fd_, &created) != 0)
        RaiseErrno(errno);
    if ((created.st_mode & 07777) != *keptMode_ && fchmod(fd_, *keptMode_) != 0)
        RaiseErrno(errno);
}

void TextFile::Close() {
    Flush();
    if (keptMode_)
        KeepMode();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
        RaiseErrno(errno);
    if (!temporary_.empty()) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0)
            RaiseErrno(errno);
        temporary_.clear();
    }
}

void TextFile::Abandon() noexcept {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
    buffer_.clear();
}

} // namespace dayvane::platform
