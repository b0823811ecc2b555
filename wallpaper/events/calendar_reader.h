#pragma once

#include "wallpaper/events/month_events.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/resource.h>

// Each calendar is read by a process of its own, dayvane-calendar-reader, with a budget of time
// and memory: a calendar that is too big, too slow, or crashes its reader is named with the
// reason and left out, and the run and the other calendars go on.
namespace dayvane::wallpaper::events {

// What the reader may take: it limits its own memory and processor time (the latter well past
// any caller's wait, for a reader whose caller is gone); its caller waits for it no longer than
// it was given.
constexpr std::size_t ReaderMemoryBytes = 512 * 1024 * 1024;
constexpr rlim_t ReaderProcessorSeconds = 60;

// The reader's exit codes besides 0.
constexpr int ReaderUsage = 2;
constexpr int ReaderOutOfMemory = 3;

// Adds the events of the calendar file or folder at `path` for `year` `month` to `events`, as
// ReadCalendar does, read by the program `reader` within `time`; what stops it is a problem.
// False where the reading ran out of time or could not start: another try may do better.
bool ReadCalendarApart(const std::string& reader, const std::string& path, int year, int month,
                       std::chrono::milliseconds time, MonthEvents& events);

} // namespace dayvane::wallpaper::events
