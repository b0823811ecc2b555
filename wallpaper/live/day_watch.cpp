#include "wallpaper/live/day_watch.h"

#include "platform/clock.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace dayvane::wallpaper::live {

namespace {

Q_LOGGING_CATEGORY(dayLog, "dayvane.live.day")

// Where the system keeps its time zone: timedated and the package replace them.
const QStringList ZoneFiles = {"/etc/localtime", "/etc/timezone"};

// How long from `now` to the next local midnight; an hour in a day without one (a clock that
// jumps from 23:59 to 01:00 at midnight) is met at 01:00, as mktime moves it.
std::chrono::system_clock::duration UntilMidnight(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday += 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) - now;
}

} // namespace

DayWatch::DayWatch(QObject* parent) : QObject(parent) {
    timer_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer_ >= 0) {
        expired_ = new QSocketNotifier(timer_, QSocketNotifier::Read, this);
        connect(expired_, &QSocketNotifier::activated, this, &DayWatch::Expired);
        Arm();
    }
    for (const QString& file : ZoneFiles) {
        if (QFileInfo::exists(file))
            zone_.addPath(file);
    }
    connect(&zone_, &QFileSystemWatcher::fileChanged, this, &DayWatch::ZoneChanged);
    // Where there is no system bus (a container), resumes go unseen: midnight is met all the
    // same, as the timer is the wall clock's.
    QDBusConnection::systemBus().connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                         SLOT(PrepareForSleep(bool)));
}

DayWatch::~DayWatch() {
    if (timer_ >= 0)
        close(timer_);
}

// Set on the wall clock for the next midnight as platform::Now reads it, and cancelled by the
// kernel when the clock is set.
void DayWatch::Arm() {
    const auto real = std::chrono::system_clock::now();
    const auto at = real + UntilMidnight(platform::Now());
    const auto since = at.time_since_epoch();
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(whole.count());
    when.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole).count());
    timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
    qCDebug(dayLog) << "next midnight in"
                    << std::chrono::duration_cast<std::chrono::seconds>(at - real).count() << "s";
}

void DayWatch::Expired() {
    std::uint64_t count = 0;
    const bool set = read(timer_, &count, sizeof count) < 0 && errno == ECANCELED;
    if (!set && count == 0)
        return; // woken for nothing
    Arm();
    emit DayMayHaveChanged(set ? "the clock was set" : "midnight");
}

void DayWatch::ZoneChanged() {
    // A file replaced is no longer watched under its name.
    for (const QString& file : ZoneFiles) {
        if (QFileInfo::exists(file) && !zone_.files().contains(file))
            zone_.addPath(file);
    }
    tzset();
    Arm();
    emit DayMayHaveChanged("the time zone changed");
}

void DayWatch::PrepareForSleep(bool starting) {
    if (starting)
        return;
    Arm();
    emit DayMayHaveChanged("the computer resumed");
}

} // namespace dayvane::wallpaper::live
