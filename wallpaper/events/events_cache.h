#pragma once

#include "wallpaper/events/ical_reader.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace dayvane::wallpaper::events {

// What reading each calendar gave for a month, kept from one run to the next under what would
// change it: the calendar's files as they stand (device, inode, size, modification time), the
// month and the time zone. A calendar that did not change is not parsed again: parsing is most
// of the time events cost.
class EventsCache {
public:
    // Reads the cache kept in `file`; a missing or damaged one is an empty cache.
    explicit EventsCache(std::filesystem::path file);

    // Adds the events of a calendar file or folder for `year` `month` to `events`, from the cache
    // where the calendar is unchanged, else read and kept.
    void Read(const std::string& path, int year, int month, MonthEvents& events);

    // Keeps what this run used, and nothing else, readable by its owner alone; a cache that
    // already holds just that is left as it is. A cache that cannot be written costs time only:
    // nothing is raised.
    void Save() const;

private:
    std::filesystem::path file_;
    std::map<std::string, MonthEvents> kept_;
    std::map<std::string, MonthEvents> used_;
    bool readAnew_ = false;
};

// What identifies a calendar's content for a month: empty where the calendar cannot be looked
// at, which is then read (and its problem said) every time.
std::string CalendarKey(const std::string& path, int year, int month);

} // namespace dayvane::wallpaper::events
