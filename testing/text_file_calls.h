#pragma once

#include "platform/text_file.h"

#include <string>

// Stand-ins for the system calls of a TextFile, each showing one way a disk can behave.
namespace dayvane::test {

// Takes at most `most` bytes per write, as a pipe or a signal can make a write fall short.
class ShortWrites final : public platform::FileCalls {
public:
    explicit ShortWrites(std::size_t most) : most_(most) {}
    ssize_t WriteGathered(int fd, const iovec* parts, int count) const override;

private:
    std::size_t most_;
};

// Takes `room` bytes in all, then fails every write with `error`, as a full disk does.
class FailAfter final : public platform::FileCalls {
public:
    FailAfter(std::size_t room, int error) : room_(room), error_(error) {}
    ssize_t WriteGathered(int fd, const iovec* parts, int count) const override;

private:
    mutable std::size_t room_;
    int error_;
};

// Every sync fails with `error`.
class FailingSyncs final : public platform::FileCalls {
public:
    explicit FailingSyncs(int error) : error_(error) {}
    int Sync(int fd) const override;

private:
    int error_;
};

// Notes each sync: of the file or of its folder, and whether `page` then still held
// "old page" (the old page) or something else (the new page).
class WatchedSyncs final : public platform::FileCalls {
public:
    explicit WatchedSyncs(std::string page) : page_(std::move(page)) {}
    int Sync(int fd) const override;
    const std::string& Seen() const { return seen_; }

private:
    std::string page_;
    mutable std::string seen_;
};

// A system without unnamed files, as one without /proc is; every other call goes to `inner`.
class NoUnnamedFiles final : public platform::FileCalls {
public:
    explicit NoUnnamedFiles(const platform::FileCalls& inner = System()) : inner_(inner) {}
    ssize_t WriteGathered(int fd, const iovec* parts, int count) const override {
        return inner_.WriteGathered(fd, parts, count);
    }
    int Sync(int fd) const override { return inner_.Sync(fd); }
    int OpenUnnamed(int folderFd, mode_t mode) const override;

private:
    const platform::FileCalls& inner_;
};

} // namespace dayvane::test
