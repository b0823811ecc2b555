#pragma once

#include "calendar/calendar_settings.h"
#include "calendar/day_messages.h"
#include "platform/short_date.h"

#include <string>
#include <string_view>

namespace dayvane::calendar {

// Everything a Generate used for a page, kept so that the same page can be written again for
// another month: the settings, the day messages and the short dates it read the 1st with.
struct GenerateInputs {
    CalendarSettings Settings;
    DayMessages Messages;
    platform::ShortDateSettings Dates;
};

// The inputs as a text of named, length-counted fields: any byte may stand in a field.
std::string Serialize(const GenerateInputs& inputs);

// The inputs a Serialize text holds. A text is outside input: anything but a whole, sound one
// (fields cut short, choices out of range, more than MaxInputsBytes) raises std::runtime_error
// saying what is wrong with it, such as "a field is cut short".
GenerateInputs ParseInputs(std::string_view text);

// The most a kept text may hold: every day's message at a hundred thousand characters is a
// fraction of it.
constexpr std::size_t MaxInputsBytes = 64 * 1024 * 1024;

} // namespace dayvane::calendar
