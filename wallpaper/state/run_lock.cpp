#include "wallpaper/state/run_lock.h"

#include "platform/saved_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace dayvane::wallpaper::state {

namespace {

constexpr std::chrono::milliseconds Poll(50);

} // namespace

RunLock::RunLock(const std::filesystem::path& file, std::chrono::milliseconds patience,
                 const std::function<void()>& waiting) {
    platform::MakeFolders(file.parent_path());
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0)
        throw platform::FileError("open the lock file", file, errno);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            close(fd_);
            throw platform::FileError("lock", file, error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd_);
            throw std::runtime_error("Another run has been setting the background for too long; "
                                     "nothing was changed, try again later");
        }
        if (!told && waiting) {
            waiting();
            told = true;
        }
        std::this_thread::sleep_for(Poll);
    }
}

RunLock::~RunLock() {
    close(fd_);
}

} // namespace dayvane::wallpaper::state
