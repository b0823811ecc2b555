/*
 * Waits inside a nested Qt event loop, so timers and other events go on arriving while a condition
 * is polled.
 */
#include "wallpaper/event_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace dayvane::wallpaper {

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
    // Asked again, since the loop also ends when time runs out.
    return done();
}

} // namespace dayvane::wallpaper
