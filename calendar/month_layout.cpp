/*
 * Works out where the days of a month stand on the page. The month's length comes from the
 * calendar rules, the weekday of the 1st from a date text given to the date reader, and the corner
 * selects a row of each position table. DayCells combines them into the list of cells that the
 * page is written from.
 */
#include "calendar/month_layout.h"

#include "platform/runtime_error.h"

namespace dayvane::calendar {

namespace {

std::string TwoDigits(int number) {
    std::string text = std::to_string(number);
    if (text.size() < 2)
        text.insert(text.begin(), '0');
    return text;
}

} // namespace

Placement PlacementFromPosition(Position position) {
    const bool top = position == Position::TopLeft || position == Position::TopRight;
    const bool left = position == Position::TopLeft || position == Position::BottomLeft;
    return {top ? 1 : 2, left ? 1 : 2};
}

// The box takes the side opposite the grid: horizontal variant 2 puts the days on the right and so
// the box on the left.
bool MessageBoxOnLeft(const Placement& placement) {
    return placement.HorizontalVariant == 2;
}

bool IsLeapYear(std::int32_t year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLengthOf(Month month, std::int32_t year) {
    return month == Month::February && IsLeapYear(year) ? 29 : MonthDays[IndexOf(month)];
}

MonthLayout MakeMonthLayout(Month month, std::int32_t year, Position position, int firstWeekday) {
    const Placement placement = PlacementFromPosition(position);
    // The values follow the member order of MonthLayout; several are plain ints, so a changed
    // order there would still compile.
    return {month,
            year,
            MonthLengthOf(month, year),
            firstWeekday,
            placement.VerticalVariant,
            placement.HorizontalVariant};
}

std::string FirstOfMonthText(Month monthOfYear, std::int32_t year, DateOrder order) {
    const std::string month = TwoDigits(static_cast<int>(IndexOf(monthOfYear)) + 1);
    const std::string yearText = std::to_string(year);
    switch (order) {
    case DateOrder::MonthDayYear:
        return month + "/01/" + yearText;
    case DateOrder::DayMonthYear:
        return "01/" + month + "/" + yearText;
    case DateOrder::YearMonthDay:
        break;
    }
    return yearText + "/" + month + "/01";
}

int WeekdayOfFirst(Month month, std::int32_t year, DateOrder order,
                   const platform::DateReader& reader) {
    const std::string text = FirstOfMonthText(month, year, order);
    // "03/01/2024" read day first gives 3 January, which the test below refuses. For January both
    // readings give the same day, so the text passes.
    const platform::CivilDate date = reader.Read(text);
    // The year is not compared: two-digit years are read into the current century.
    if (date.Month != static_cast<int>(IndexOf(month)) + 1 || date.Day != 1)
        throw platform::ConvertError(platform::FormatMessage("'%s' is not a valid date", text));
    return platform::DayOfWeek(date);
}

PercentText HeaderTop(const MonthLayout& layout) {
    return WeekRowTop(layout, 0);
}

PercentText WeekRowTop(const MonthLayout& layout, int weekRow) {
    // Variants count from 1, hence the subtraction; rows are used as they stand, because entry 0
    // is the heading row.
    return EntryAt(EntryAt(RowTops, layout.VerticalVariant - 1), weekRow);
}

PercentText ColumnLeft(const MonthLayout& layout, int column) {
    return EntryAt(EntryAt(ColumnLefts, layout.HorizontalVariant - 1), column - 1);
}

std::vector<DayCell> DayCells(const MonthLayout& layout) {
    std::vector<DayCell> cells;
    cells.reserve(static_cast<std::size_t>(layout.MonthLength));
    int day = 1;
    for (int row = 1; row <= WeekRows; ++row) {
        for (int column = 1; column <= WeekdayColumns; ++column) {
            // Skipped places do not use up a day. With 31 days and the 1st on a Saturday, row 1
            // takes day 1 and rows 2 to 5 take days 2 to 29; days 30 and 31 are left for the loop
            // below.
            if ((row == 1 && column < layout.FirstWeekday) || day > layout.MonthLength)
                continue;
            cells.push_back(
                {day, row, column, WeekRowTop(layout, row), ColumnLeft(layout, column)});
            ++day;
        }
    }
    // A sixth week row starts on a Sunday and is never longer than the gap before the 1st.
    for (int column = 1; day <= layout.MonthLength; ++column, ++day)
        cells.push_back({day, 1, column, WeekRowTop(layout, 1), ColumnLeft(layout, column)});
    return cells;
}

} // namespace dayvane::calendar
