#pragma once

#include "wallpaper/events/ical_reader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dayvane::wallpaper::events {

// The text a day's events add to its message: one line each, "HH:MM Summary" or "Summary",
// escaped for HTML and ended by "<BR>", as a memo's lines are; at most MaxDayCharacters
// characters of summaries and times, cut with "…" at a whole character.
std::string DayText(const std::vector<DayEvent>& day);

constexpr std::size_t MaxDayCharacters = 600;

} // namespace dayvane::wallpaper::events
