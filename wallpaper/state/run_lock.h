#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace dayvane::wallpaper::state {

// The one run that may change the background, the images and the state: an exclusive lock on a
// file of the state's folder. It is held by a small process of its own, the lock's keeper, which
// lets it go when the run lets it go or ends, and at the latest once `hold` has passed: a run
// that cannot end (a thread of it stuck in the kernel on a file system that stops answering)
// keeps its files open, and would keep the lock for ever.
class RunLock {
public:
    // What `waiting` is to tell the user.
    static constexpr const char* WaitingLine =
        "Waiting for another run to finish setting the background ...";

    // Waits up to `patience` for a run that holds the lock, telling `waiting` once; raises
    // std::runtime_error when that run is not done by then, with nothing changed, and
    // platform::FileError when the lock file cannot be had. The run must be over by `hold`.
    RunLock(const std::filesystem::path& file, std::chrono::milliseconds patience,
            const std::function<void()>& waiting, std::chrono::milliseconds hold);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    int release_ = -1; // closed to let the keeper go
    pid_t keeper_ = -1;
};

} // namespace dayvane::wallpaper::state
