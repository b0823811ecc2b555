/*
 * Pools the events of several calendars day by day, sorting and trimming each day again after
 * every merge, so the result keeps to the daily cap.
 */
#include "wallpaper/events/month_events.h"

#include <algorithm>

namespace dayvane::wallpaper::events {

void KeepEarliest(std::vector<DayEvent>& day) {
    // Stable, so events starting at the same minute keep their order: in a merge, those already in
    // `into` stay ahead.
    std::stable_sort(day.begin(), day.end(),
                     [](const DayEvent& a, const DayEvent& b) { return a.Minute < b.Minute; });
    if (day.size() > MaxEventsPerDay)
        day.resize(MaxEventsPerDay);
}

void Merge(MonthEvents& into, const MonthEvents& from) {
    for (std::size_t day = 1; day < into.Days.size(); ++day) {
        into.Days[day].insert(into.Days[day].end(), from.Days[day].begin(), from.Days[day].end());
        KeepEarliest(into.Days[day]);
    }
    into.Problems.insert(into.Problems.end(), from.Problems.begin(), from.Problems.end());
}

} // namespace dayvane::wallpaper::events
