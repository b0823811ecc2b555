#include "wallpaper/state/run_lock.h"

#include "platform/saved_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dayvane::wallpaper::state {

namespace {

constexpr std::chrono::milliseconds Poll(50);

// The keeper, in the child of a fork: it holds the lock's descriptor and the end of `release`,
// and nothing else of the run's (its output least of all, which its reader waits on); it ends once
// the run closes the other end of `release`, or ends, or once `hold` has passed. It calls only
// what the child of a program with threads may.
[[noreturn]] void Keep(int lock, int release, std::chrono::milliseconds hold) {
    const int above = (lock > release ? lock : release) + 1;
    dup2(lock, above);
    dup2(release, above + 1);
    dup2(above, 0);
    dup2(above + 1, 1);
    syscall(SYS_close_range, 2U, ~0U, 0U);
    const auto deadline = std::chrono::steady_clock::now() + hold;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            _exit(0); // the run's time is up: the next run may go on
        pollfd ended{1, POLLIN, 0};
        if (poll(&ended, 1, static_cast<int>(left.count())) > 0)
            _exit(0);
    }
}

} // namespace

RunLock::RunLock(const std::filesystem::path& file, std::chrono::milliseconds patience,
                 const std::function<void()>& waiting, std::chrono::milliseconds hold) {
    platform::MakeFolders(file.parent_path());
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        throw platform::FileError("open the lock file", file, errno);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            close(fd);
            throw platform::FileError("lock", file, error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            throw std::runtime_error("Another run has been setting the background for too long; "
                                     "nothing was changed, try again later");
        }
        if (!told && waiting) {
            waiting();
            told = true;
        }
        std::this_thread::sleep_for(Poll);
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        const int error = errno;
        close(fd);
        throw platform::FileError("keep the lock", file, error);
    }
    keeper_ = fork();
    if (keeper_ == 0) {
        close(ends[1]);
        Keep(fd, ends[0], hold);
    }
    const int error = errno;
    // The keeper alone holds the lock now: this process, stuck or not, never keeps it past
    // `hold`.
    close(fd);
    close(ends[0]);
    release_ = ends[1];
    if (keeper_ < 0) {
        close(release_);
        throw platform::FileError("keep the lock", file, error);
    }
}

RunLock::~RunLock() {
    close(release_);
    int status = 0;
    while (waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace dayvane::wallpaper::state
