#pragma once

#include "platform/short_date.h"

#include <string_view>

namespace dayvane::platform {

struct CivilDate {
    int Year = 1;
    int Month = 1;
    int Day = 1;

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The weekday of a Gregorian date: 1 = Sunday .. 7 = Saturday.
int DayOfWeek(CivilDate date);

// Reads date texts the way the user's short-date settings write them.
struct DateReader {
    ShortDateSettings Settings;
    // Two-digit years are taken in this year's century.
    int CurrentYear = 2000;

    // Three whole numbers split by the separator (blanks before each number and separator
    // skipped, one more separator and blanks allowed at the end), in the settings' order.
    // Raises ConvertError "'<text>' is not a valid date" for anything else.
    CivilDate Read(std::string_view text) const;

    // The user's locale and the local clock's year.
    static DateReader FromSystem();
};

} // namespace dayvane::platform
