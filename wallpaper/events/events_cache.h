#pragma once

#include "wallpaper/events/month_events.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dayvane::wallpaper::events {

// What reading each calendar gave for a month, kept from one run to the next under what would
// change it: the calendar's files as they stand (device, inode, size, modification and change
// times), given by the reader that looks at them. A calendar that did not change is not read
// again, reading being most of the time events cost; one that runs out of time is shown as it
// was last read, and read after the others next time.
class EventsCache {
public:
    // Seconds since 1970.
    using Clock = std::function<std::int64_t()>;

    // What is kept of a calendar for a month in the time zone of the run.
    struct Entry {
        // The calendar's files as they stood when it was read; empty where no reading is kept.
        std::string Key;
        MonthEvents Events; // what that reading gave
        std::int64_t ReadAt = 0;
        // It ran out of time the last time it was read.
        bool Slow = false;

        bool HasReading() const { return !Key.empty(); }
    };

    // Reads the cache kept in `file`; a missing, damaged or oversized one is an empty cache.
    // `now` tells when a reading is made. The zone local times are in is taken once, here: the
    // readers' threads never look at the environment.
    explicit EventsCache(std::filesystem::path file, Clock now = {});

    // What is kept for the calendar at `path` for `year` `month`, where anything is.
    std::optional<Entry> Find(const std::string& path, int year, int month) const;
    // Keeps `entry` for the calendar, its reading made now where `read`; kept on disk at once
    // (at most once a second: many calendars read anew are kept together), so that a run
    // stopped before the next calendar still spares the next run what it read.
    void Keep(const std::string& path, int year, int month, Entry entry, bool read);
    std::int64_t Now() const { return now_(); }

    // Keeps what this run used, and nothing else. A cache that cannot be written costs time
    // only: nothing is raised.
    void Save();

private:
    void Write(const std::map<std::string, Entry>& entries);

    std::filesystem::path file_;
    Clock now_;
    std::string zone_;
    std::string readText_;
    std::map<std::string, Entry> kept_;
    std::map<std::string, Entry> used_;
    std::chrono::steady_clock::time_point lastWrite_{};
    bool written_ = false;
};

// The most the cache holds, written or read.
constexpr std::size_t MaxCacheBytes = 64 * 1024 * 1024;

// What identifies a calendar's content for a month, as its reader sees it: empty where the
// calendar cannot be looked at, which is then read (and its problem said) every time. Looks at
// the calendar's files: the reader's to call, never a run's, which a file system that stops
// answering would hold up.
std::string CalendarKey(const std::string& path, int year, int month);

} // namespace dayvane::wallpaper::events
