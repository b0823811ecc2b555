#pragma once

#include "wallpaper/events/month_events.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace dayvane::wallpaper::events {

// Reads a calendar file or folder's events for a month into the events given; false where what
// it gave is not for keeping (a reading that ran out of time may do better next time).
using CalendarReading =
    std::function<bool(const std::string& path, int year, int month, MonthEvents& events)>;

// What reading each calendar gave for a month, kept from one run to the next under what would
// change it: the calendar's files as they stand (device, inode, size, modification and change
// times), the month and the time zone. A calendar that did not change is not read again:
// reading is most of the time events cost.
class EventsCache {
public:
    // Reads the cache kept in `file`; a missing, damaged or oversized one is an empty cache.
    // Calendars not kept are read with `reading`.
    EventsCache(std::filesystem::path file, CalendarReading reading);

    // Adds the events of a calendar file or folder for `year` `month` to `events`, from the cache
    // where the calendar is unchanged, else read and kept at once (at most once a second: many
    // calendars read anew are kept together), so that a run stopped before the next calendar
    // still spares the next run what it read.
    void Read(const std::string& path, int year, int month, MonthEvents& events);

    // Keeps what this run used, and nothing else. A cache that cannot be written costs time
    // only: nothing is raised.
    void Save();

private:
    void Write(const std::map<std::string, MonthEvents>& entries);

    std::filesystem::path file_;
    CalendarReading reading_;
    std::string readText_;
    std::map<std::string, MonthEvents> kept_;
    std::map<std::string, MonthEvents> used_;
    std::chrono::steady_clock::time_point lastWrite_{};
    bool written_ = false;
};

// The most the cache holds, written or read.
constexpr std::size_t MaxCacheBytes = 64 * 1024 * 1024;

// What identifies a calendar's content for a month: empty where the calendar cannot be looked
// at, which is then read (and its problem said) every time.
std::string CalendarKey(const std::string& path, int year, int month);

} // namespace dayvane::wallpaper::events
