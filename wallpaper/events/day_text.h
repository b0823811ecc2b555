#pragma once

#include "wallpaper/events/month_events.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dayvane::wallpaper::events {

// The text a day's events add to its message: one line each, "HH:MM Summary" or "Summary",
// escaped for HTML and ended by "<BR>", as a memo's lines are; whole lines to at most
// MaxDayCharacters characters of summaries and times, then "+N more" for the events left out.
// A first line longer than the bound alone is cut at a word (inside a word only where it has no
// blank), with "…".
std::string DayText(const std::vector<DayEvent>& day);

constexpr std::size_t MaxDayCharacters = 600;

// The first `count` whole characters (of UTF-8) of the text.
std::string_view Leading(std::string_view text, std::size_t count);

} // namespace dayvane::wallpaper::events
