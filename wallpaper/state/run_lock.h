#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace dayvane::wallpaper::state {

// The one run that may change the background, the images and the state: an exclusive lock on a
// file of the state's folder, let go when the process ends however it ends.
class RunLock {
public:
    // What `waiting` is to tell the user.
    static constexpr const char* WaitingLine =
        "Waiting for another run to finish setting the background ...";

    // Waits up to `patience` for a run that holds the lock, telling `waiting` once; raises
    // std::runtime_error when that run is not done by then, with nothing changed, and
    // platform::FileError when the lock file cannot be had.
    RunLock(const std::filesystem::path& file, std::chrono::milliseconds patience,
            const std::function<void()>& waiting);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    int fd_;
};

} // namespace dayvane::wallpaper::state
