#pragma once

#include <string_view>

namespace dayvane::platform {

// The order of day, month and year in the user's short date format.
enum class ShortDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The user's short-date settings: the order of the three numbers and their separator.
struct ShortDateSettings {
    ShortDateOrder Order = ShortDateOrder::MonthDayYear;
    char Separator = '/';
    // False where the format names no day, month or year: the order is then a guess.
    bool OrderKnown = true;

    // Derives the settings from a strftime-style date format such as "%d.%m.%Y": the first of
    // day, month and year found decides the order, the first literal after a field is the
    // separator.
    static ShortDateSettings FromFormat(std::string_view format);

    // The settings of the user's locale (its LC_TIME date format).
    static ShortDateSettings FromUserLocale();

    friend bool operator==(const ShortDateSettings&, const ShortDateSettings&) = default;
};

} // namespace dayvane::platform
