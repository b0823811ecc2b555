#pragma once

#include <array>
#include <string>
#include <vector>

// A month's events as the day texts show them, whatever calendar they came from.
namespace dayvane::wallpaper::events {

struct DayEvent {
    int Minute = -1;     // the local start, minutes after midnight; -1 for a whole day
    std::string Summary; // as the calendar gives it, unescaped, on one line
};

struct MonthEvents {
    // The events of each day, index 1 to 31, in start order: whole-day ones first.
    std::array<std::vector<DayEvent>, 32> Days;
    // What could not be read: each a sentence that names the calendar and the reason.
    std::vector<std::string> Problems;
};

// The events a day keeps at most: its text shows a few dozen.
constexpr std::size_t MaxEventsPerDay = 200;

// Sorts a day's events by their start, whole-day ones first, and keeps the earliest
// MaxEventsPerDay.
void KeepEarliest(std::vector<DayEvent>& day);

// Adds another calendar's events and problems to `into`, each day kept as KeepEarliest keeps it.
void Merge(MonthEvents& into, const MonthEvents& from);

} // namespace dayvane::wallpaper::events
