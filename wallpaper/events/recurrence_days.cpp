/*
 * Does calendar arithmetic for recurrence rules on days counted from 1970-01-01, with no time
 * zone, and tells which days a rule's day parts let through. DayParts unpacks libical's encoded
 * lists once and fills in from the start day what the rule leaves out; Allow tests single days
 * against the result, and NoDayEver uses both to find rules that match no day. Allow does not test
 * week numbers, so its yes says nothing about BYWEEKNO. Weekdays count from 0 for Sunday.
 */
#include "wallpaper/events/recurrence_days.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>

namespace dayvane::wallpaper::events {

static_assert(EndOfList == ICAL_RECURRENCE_ARRAY_MAX);

namespace {

bool Has(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether `at` (1-based) of `count` is named by a list of positions counted from either end.
bool Named(const std::vector<int>& positions, int at, int count) {
    return std::any_of(positions.begin(), positions.end(), [&](int position) {
        // With 31 days, -1 gives 31 - 1 + 1 = 31, the last one. A 0, or a position beyond the
        // count, matches nothing.
        return position > 0 ? position == at : count + position + 1 == at;
    });
}

} // namespace

DayNumber DayNumberOf(int year, int month, int day) {
    using namespace std::chrono;
    // The month must be 1 to 12, but a day past the month's end carries over: 30 February 2023
    // gives 2 March.
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    return sys_days{date}.time_since_epoch().count();
}

CivilDay CivilDayOf(DayNumber day) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

int WeekdayOf(DayNumber day) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((day % 7) + 7 + 4) % 7);
}

int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    const year_month_day_last last{
        std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int DaysInYear(int year) {
    return std::chrono::year{year}.is_leap() ? 366 : 365;
}

long long WallSecondsOf(int year, int month, int day, int hour, int minute, int second) {
    return DayNumberOf(year, month, day) * DaySeconds + hour * 3600LL + minute * 60LL + second;
}

DayNumber DayOfWall(long long wall) {
    // Rounds down before 1970 too: plain division would put second -1 on day 0, not on day -1.
    return wall >= 0 ? wall / DaySeconds : -((-wall + DaySeconds - 1) / DaySeconds);
}

// Week 1 is the first with at least four days in the year, so it may begin in the old one. With
// Monday as start, 2020 (a Wednesday, two days in) begins on 30 December 2019; 2021 (a Friday,
// four days in) on 4 January.
DayNumber FirstWeekOf(int year, int weekStart) {
    const DayNumber first = DayNumberOf(year, 1, 1);
    const int intoWeek = (WeekdayOf(first) - weekStart + 7) % 7;
    return first - intoWeek + (7 - intoWeek < 4 ? 7 : 0);
}

int WeeksIn(int year, int weekStart) {
    return static_cast<int>((FirstWeekOf(year + 1, weekStart) - FirstWeekOf(year, weekStart)) / 7);
}

int WeekStartOf(const icalrecurrencetype& rule) {
    // libical counts weekdays from 1 for Sunday; a rule without WKST starts its weeks on Monday.
    return rule.week_start == ICAL_NO_WEEKDAY ? 1 : static_cast<int>(rule.week_start) - 1;
}

DayParts::DayParts(const icalrecurrencetype& rule, DayNumber start) {
    for (const int month : Values(rule.by_month))
        Months.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
    MonthDays = Values(rule.by_month_day);
    YearDays = Values(rule.by_year_day);
    const bool weekNumbers = !Values(rule.by_week_no).empty();
    if (rule.freq == ICAL_MONTHLY_RECURRENCE)
        PositionsWithin = Within::Month;
    else if (rule.freq == ICAL_YEARLY_RECURRENCE && !weekNumbers)
        PositionsWithin = Months.empty() ? Within::Year : Within::Month;
    for (const int entry : Values(rule.by_day)) {
        const int weekday = icalrecurrencetype_day_day_of_week(static_cast<short>(entry)) - 1;
        const int position = icalrecurrencetype_day_position(static_cast<short>(entry));
        // Where no month or year bounds the count, a position is dropped and the weekday alone
        // matches.
        if (position == 0 || PositionsWithin == Within::Nothing)
            Weekdays.push_back(weekday);
        else
            Positions.push_back(position * 8 + (position < 0 ? -weekday : weekday));
    }
    if (!Weekdays.empty() || !Positions.empty() || !MonthDays.empty() || !YearDays.empty())
        return;
    // A rule that names no day takes DTSTART's.
    const CivilDay first = CivilDayOf(start);
    if (rule.freq == ICAL_WEEKLY_RECURRENCE || weekNumbers)
        Weekdays.push_back(WeekdayOf(start));
    else if (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)
        MonthDays.push_back(first.Day);
    // A yearly rule from 15 March with no day or month parts becomes month 3, day 15; without the
    // month it would match the 15th of each month.
    if (rule.freq == ICAL_YEARLY_RECURRENCE && !weekNumbers && Months.empty())
        Months.push_back(first.Month);
}

bool DayParts::Allow(DayNumber day) const {
    const CivilDay date = CivilDayOf(day);
    if (!Months.empty() && !Has(Months, date.Month))
        return false;
    const int monthDays = DaysInMonth(date.Year, date.Month);
    if (!MonthDays.empty() && !Named(MonthDays, date.Day, monthDays))
        return false;
    const int yearDay = static_cast<int>(day - DayNumberOf(date.Year, 1, 1)) + 1;
    if (!YearDays.empty() && !Named(YearDays, yearDay, DaysInYear(date.Year)))
        return false;
    if (Weekdays.empty() && Positions.empty())
        return true;
    const int weekday = WeekdayOf(day);
    if (Has(Weekdays, weekday))
        return true;
    const bool inMonth = PositionsWithin == Within::Month;
    const int at = inMonth ? date.Day : yearDay;
    // Friday 31 January 2025 is day 31 of 31: fifth from the start (45) and last from the end
    // (-13), so 5FR and -1FR both match.
    const int count = inMonth ? monthDays : DaysInYear(date.Year);
    // The day is the nth of its weekday from the start, and the mth from the end.
    const int fromStart = (at - 1) / 7 + 1, fromEnd = -((count - at) / 7 + 1);
    return Has(Positions, fromStart * 8 + weekday) || Has(Positions, fromEnd * 8 - weekday);
}

// True is certain, as for 30 February; false may only mean that this check cannot tell.
bool NoDayEver(const icalrecurrencetype& rule, DayNumber start) {
    // Week numbers are walked here, and another calendar scale is libical's alone.
    if (!Values(rule.by_week_no).empty() || rule.rscale != nullptr)
        return false;
    const DayParts parts(rule, start);
    // 28 years of this century hold every kind of year: each weekday of its first day, leap or
    // not.
    for (int year = 2001; year <= 2028; ++year) {
        for (int month = 1; month <= 12; ++month) {
            if (!parts.Months.empty() && !Has(parts.Months, month))
                continue;
            const DayNumber first = DayNumberOf(year, month, 1);
            for (int day = 0; day < DaysInMonth(year, month); ++day) {
                if (parts.Allow(first + day))
                    return false;
            }
        }
    }
    return true;
}

} // namespace dayvane::wallpaper::events
