#pragma once

#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/events_cache.h"
#include "wallpaper/events/month_events.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The calendars of a run, read side by side within their time, so that none can starve the
// others of it.
namespace dayvane::wallpaper::events {

// The time the calendars have: each its own, all of them theirs, so many read at once.
struct CalendarsBudget {
    std::chrono::milliseconds Each;
    std::chrono::milliseconds All;
    std::size_t AtOnce = 1;
};

// One calendar's reading, as AskReader gives it.
using AskCalendar =
    std::function<CalendarAnswer(const std::string& path, int year, int month,
                                 std::chrono::milliseconds time, const std::string& keptKey)>;

// The month's events of the calendars at `paths`, in their order: each read by `ask` within the
// budget, AtOnce of them at a time, those that ran out of time last run after the others. An
// unchanged calendar's events are the ones kept; a calendar that runs out of time, or is not
// reached in the time of all, shows its last reading, said to be from then, or is left out where
// it has none; what cannot be read is said. What was read is kept in `cache` as it comes.
MonthEvents ReadCalendars(const std::vector<std::string>& paths, int year, int month,
                          EventsCache& cache, const AskCalendar& ask,
                          const CalendarsBudget& budget);

} // namespace dayvane::wallpaper::events
