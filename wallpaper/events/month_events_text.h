#pragma once

#include "wallpaper/events/month_events.h"

#include <string>
#include <string_view>

// A month's events as text, the same for the calendar reader's answer and the events cache:
// length-counted fields, so that any summary or problem goes through whole.
namespace dayvane::wallpaper::events {

// One field: its length in bytes, a line break, the bytes, a line break.
void AppendField(std::string& text, std::string_view value);

// Takes one field from the front of `text`; false at its end or where it is damaged.
bool TakeField(std::string_view& text, std::string& value);

// The number of events and of problems, then each event's day, minute and summary, then each
// problem.
void AppendMonthEvents(std::string& text, const MonthEvents& events);

// Takes one month's events from the front of `text`; false where they are damaged.
bool TakeMonthEvents(std::string_view& text, MonthEvents& events);

} // namespace dayvane::wallpaper::events
