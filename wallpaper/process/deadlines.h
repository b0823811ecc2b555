#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dayvane::wallpaper::process {

// Ends the program when a step overruns its time: the engine can block where no timer of ours
// reaches (a worker waiting on a file that never opens, and its teardown waiting on that
// worker). The step's complaint is printed first, as any other, and the run ends as failed.
class Deadline {
public:
    Deadline(std::chrono::seconds limit, std::string complaint);
    ~Deadline();
    // From now, `limit` and `complaint` count instead.
    void Restart(std::chrono::seconds limit, std::string complaint);
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    void Watch();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point end_;
    std::string complaint_;
    bool met_ = false;
    std::thread watch_;
};

// Runs the event loop until `done` holds or the time is up, and says whether it holds: the
// engine and the desktop answer through events, and the program has nothing else to do.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace dayvane::wallpaper::process
