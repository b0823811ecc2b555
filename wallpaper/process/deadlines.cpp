/*
 * Bounds waiting in two ways. Deadline has a watcher thread that ends the whole process unless the
 * object is restarted or destroyed in time, even while the calling thread is blocked; WaitUntil
 * polls a condition in a nested event loop and so needs its own thread to keep handling events.
 */
#include "wallpaper/process/deadlines.h"

#include "wallpaper/protocol/protocol.h"

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace dayvane::wallpaper::process {

Deadline::Deadline(std::chrono::seconds limit, std::string complaint)
    : end_(std::chrono::steady_clock::now() + limit), complaint_(std::move(complaint)),
      watch_(&Deadline::Watch, this) {}

Deadline::~Deadline() {
    {
        // Set under the lock, the flag cannot slip in unseen between the watcher's check and its
        // wait.
        std::lock_guard lock(mutex_);
        met_ = true;
    }
    changed_.notify_one();
    watch_.join();
}

void Deadline::Restart(std::chrono::seconds limit, std::string complaint) {
    {
        std::lock_guard lock(mutex_);
        end_ = std::chrono::steady_clock::now() + limit;
        complaint_ = std::move(complaint);
    }
    changed_.notify_one();
}

void Deadline::Watch() {
    std::unique_lock lock(mutex_);
    while (!met_) {
        // A restart may move end_ just as the old wait times out, so the clock is compared with
        // the current end_ before the process is ended.
        if (changed_.wait_until(lock, end_) == std::cv_status::timeout && !met_ &&
            std::chrono::steady_clock::now() >= end_) {
            const std::string line = std::string(protocol::ComplaintPrefix) + complaint_ + "\n";
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
            // Skips destructors and exit handlers, which could block just as the overrun step
            // does.
            _exit(protocol::Failed);
        }
    }
}

namespace {

constexpr int PollMs = 2;

} // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(PollMs);
    if (!done())
        loop.exec();
    // Asked once more, so a condition that comes true right at the time limit still counts.
    return done();
}

} // namespace dayvane::wallpaper::process
