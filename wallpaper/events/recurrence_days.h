#pragma once

#include <cstddef>
#include <vector>

struct icalrecurrencetype;

// The days a recurrence rule may fall on, reckoned on the proleptic Gregorian calendar by day
// numbers, free of any zone and of libical's own time arithmetic (which reads no year before
// 1902): for the rules libical walks wrongly or slowly, which are walked here.
namespace dayvane::wallpaper::events {

// A day counted from 1970-01-01, negative before.
using DayNumber = long long;
constexpr long long DaySeconds = 24 * 60 * 60;

struct CivilDay {
    int Year;
    int Month; // 1 to 12
    int Day;   // 1 to 31
};

DayNumber DayNumberOf(int year, int month, int day);
CivilDay CivilDayOf(DayNumber day);
// 0 for Sunday to 6 for Saturday.
int WeekdayOf(DayNumber day);
int DaysInMonth(int year, int month);
int DaysInYear(int year);

// A wall-clock time as seconds from 1970-01-01 00:00 on the same clock, and back.
long long WallSecondsOf(int year, int month, int day, int hour, int minute, int second);
DayNumber DayOfWall(long long wall);

// The first day of week 1 of `year` in weeks starting on `weekStart` (0 for Sunday): the first
// week with four days or more in the year (RFC 5545 3.3.10, BYWEEKNO).
DayNumber FirstWeekOf(int year, int weekStart);
int WeeksIn(int year, int weekStart);
// The rule's first day of the week (WKST), 0 for Sunday; Monday where it names none.
int WeekStartOf(const icalrecurrencetype& rule);

// What ends a rule's BY list that is not full (libical's ICAL_RECURRENCE_ARRAY_MAX).
constexpr short EndOfList = 0x7f7f;

// The values of one of a rule's BY lists.
template <std::size_t N> std::vector<int> Values(const short (&by)[N]) {
    std::vector<int> values;
    for (std::size_t n = 0; n < N && by[n] != EndOfList; ++n)
        values.push_back(by[n]);
    return values;
}

// The day parts of a rule, each a list of what it allows, and how a BYDAY position counts.
struct DayParts {
    std::vector<int> Months, MonthDays, YearDays;
    std::vector<int> Weekdays;  // 0 for Sunday, for BYDAY entries without a position
    std::vector<int> Positions; // BYDAY entries with one: position * 8 + weekday
    enum class Within { Nothing, Month, Year } PositionsWithin = Within::Nothing;

    // From the rule, with what DTSTART (`start`) gives a rule that names no day of its own: its
    // weekday for WEEKLY, its day of the month (and month) for MONTHLY and YEARLY.
    DayParts(const icalrecurrencetype& rule, DayNumber start);
    bool Allow(DayNumber day) const;
};

// Whether no day of any year meets the rule's day parts, as for the last Sunday of February
// that falls on the 1st or the 30th of February: libical searches such a rule through the
// centuries for a day that never comes.
bool NoDayEver(const icalrecurrencetype& rule, DayNumber start);

} // namespace dayvane::wallpaper::events
