#pragma once

#include "calendar/calendar_settings.h"
#include "platform/date_reader.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dayvane::calendar {

// A position as a three-character percent text, written into the page as it stands (" 6%").
using PercentText = std::string_view;

constexpr std::array<std::string_view, 12> MonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr std::array<int, 12> MonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// By vertical variant (1 top, 2 bottom): the heading row, then week rows 1..5.
constexpr std::array<std::array<PercentText, 6>, 2> RowTops = {{
    {"10%", "20%", "25%", "30%", "35%", "40%"},
    {"60%", "70%", "75%", "80%", "85%", "90%"},
}};

// By horizontal variant (1 left, 2 right): Sunday .. Saturday.
constexpr std::array<std::array<PercentText, 7>, 2> ColumnLefts = {{
    {" 6%", "12%", "18%", "24%", "30%", "36%", "42%"},
    {"58%", "64%", "70%", "76%", "82%", "88%", "94%"},
}};

constexpr int WeekRows = 5;
constexpr int WeekdayColumns = 7;

// An entry of a constant table by a 0-based position; a position outside the table raises
// std::out_of_range instead of reading past its end.
template <class Table> constexpr const auto& EntryAt(const Table& table, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= table.size())
        throw std::out_of_range("no table entry " + std::to_string(position));
    return table[static_cast<std::size_t>(position)];
}

struct Placement {
    int VerticalVariant = 1;   // 1 top, 2 bottom
    int HorizontalVariant = 1; // 1 left, 2 right
};

struct MonthLayout {
    Month MonthIndex = Month::January;
    std::int32_t YearNumber = 0;
    int MonthLength = 31;
    int FirstWeekday = 1; // 1 = Sunday .. 7 = Saturday
    int VerticalVariant = 1;
    int HorizontalVariant = 1;
};

struct DayCell {
    int Day = 1;
    int WeekRow = 1;
    int Column = 1; // 1 = Sunday .. 7 = Saturday
    PercentText Top;
    PercentText Left;

    friend bool operator==(const DayCell&, const DayCell&) = default;
};

Placement PlacementFromPosition(Position position);
bool MessageBoxOnLeft(const Placement& placement);
bool IsLeapYear(std::int32_t year);
int MonthLengthOf(Month month, std::int32_t year);

// The layout of a month whose 1st falls on `firstWeekday` (1 = Sunday), placed at a corner.
MonthLayout MakeMonthLayout(Month month, std::int32_t year, Position position, int firstWeekday);

std::string FirstOfMonthText(Month month, std::int32_t year, DateOrder order);

// Reads the 1st's date text with the system's date reader. Raises ConvertError when the text is
// not a date, or reads as a date other than the 1st of the month (a date order that differs from
// the system's would otherwise lay the month out on a wrong weekday).
int WeekdayOfFirst(Month month, std::int32_t year, DateOrder order,
                   const platform::DateReader& reader);

PercentText HeaderTop(const MonthLayout& layout);
PercentText WeekRowTop(const MonthLayout& layout, int weekRow);
PercentText ColumnLeft(const MonthLayout& layout, int column);

// One cell per day, row by row and Sunday to Saturday within a row. Days past week row 5 share
// the empty leading columns of week row 1, after all other cells, so every day has a cell.
std::vector<DayCell> DayCells(const MonthLayout& layout);

} // namespace dayvane::calendar
