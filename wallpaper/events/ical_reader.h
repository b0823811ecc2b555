#pragma once

#include "wallpaper/events/month_events.h"

#include <string>
#include <string_view>
#include <vector>

// The user's events of one month, as iCalendar files give them (read with libical).
namespace dayvane::wallpaper::events {

// Adds the events of `year` `month` (1 to 12) in one iCalendar text (of one or more VCALENDARs),
// named `source` in the problems it reports, to `events`: of each UID its latest revision,
// recurrences expanded for the month with their exceptions, each instant once, instances changed
// one by one or from one on in place of their originals, whole-day events by their dates, timed
// ones in the local time zone (their own zone, UTC, or the wall clock where they float), events
// of several days on each day, cancelled ones left out. A text that is not iCalendar, events
// that cannot be read, repetitions that cannot be followed and zones the calendar does not
// describe are problems; the rest is read.
void AddMonthEvents(std::string_view text, const std::string& source, int year, int month,
                    MonthEvents& events);

// The same for a calendar file, or a folder of one .ics file for each event; a file that cannot
// be read, or is not a regular file, is a problem.
void ReadCalendar(const std::string& path, int year, int month, MonthEvents& events);

// The .ics files of a folder of events, sorted: regular files (or links to them) alone, one
// level deep; what an editor or a sync tool has under way (hidden files) is left alone.
std::vector<std::string> CalendarFilesIn(const std::string& folder);

} // namespace dayvane::wallpaper::events
