#pragma once

#include "calendar/calendar_settings.h"
#include "calendar/day_messages.h"
#include "calendar/progress_bar.h"
#include "platform/date_reader.h"

#include <functional>
#include <optional>
#include <string>

namespace dayvane::calendar {

// Writes line 1 and, when given, line 2 of the alert and returns once the user dismissed it.
using ShowAlertFunction =
    std::function<void(const std::string& first, const std::optional<std::string>& second)>;

// What the command needs of its surroundings.
struct GenerateContext {
    ProgressBar& Progress;
    ShowAlertFunction ShowAlert;
    platform::DateReader Dates;
};

// The Generate command: checks that a destination and a year were given, writes the month's
// page to the destination while the bar advances, and reports "Generation Finish !".
// Missing input is reported through ShowAlert; conversion and file errors propagate as
// platform::RuntimeError, leaving any earlier page at the destination untouched. Returns whether
// a page was written.
bool Generate(const CalendarSettings& settings, const DayMessages& messages,
              const GenerateContext& context);

} // namespace dayvane::calendar
