#pragma once

#include "platform/short_date.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace dayvane::calendar {

// The choices of the window's radio groups, in their items' order.
enum class Month {
    January,
    February,
    March,
    April,
    May,
    June,
    July,
    August,
    September,
    October,
    November,
    December
};
enum class Position { TopLeft, BottomLeft, TopRight, BottomRight };
enum class Resolution { Size640x480, Size800x600, Size1024x768 };
// The order in which the date text of the 1st is written, as the Debug group offers it.
enum class DateOrder { YearMonthDay, MonthDayYear, DayMonthYear };

template <class Choice> constexpr int ChoiceCount = 0;
template <> constexpr int ChoiceCount<Month> = 12;
template <> constexpr int ChoiceCount<Position> = 4;
template <> constexpr int ChoiceCount<Resolution> = 3;
template <> constexpr int ChoiceCount<DateOrder> = 3;

// The choice at a radio group's item index. An index outside the group is a fault of the
// caller, raised here rather than read past the end of a table.
template <class Choice> Choice ChoiceAt(int index) {
    if (index < 0 || index >= ChoiceCount<Choice>)
        throw std::out_of_range("no choice at item index " + std::to_string(index));
    return static_cast<Choice>(index);
}

// Where a choice's entry stands in a table laid out in the choices' order.
template <class Choice> constexpr std::size_t IndexOf(Choice choice) {
    return static_cast<std::size_t>(choice);
}

// The order the Debug group starts on: the one the computer writes its short dates in, so that
// a first Generate reads its own date text; year first where that order cannot be told.
constexpr DateOrder StartingDateOrder(const platform::ShortDateSettings& settings) {
    if (!settings.OrderKnown)
        return DateOrder::YearMonthDay;
    switch (settings.Order) {
    case platform::ShortDateOrder::MonthDayYear:
        return DateOrder::MonthDayYear;
    case platform::ShortDateOrder::DayMonthYear:
        return DateOrder::DayMonthYear;
    case platform::ShortDateOrder::YearMonthDay:
        break;
    }
    return DateOrder::YearMonthDay;
}

// Everything Generate reads from the main window, with the window's starting values.
struct CalendarSettings {
    // The page is written under this name; blanks only count as missing.
    std::string DestinationText;
    std::string YearText;
    Position PositionIndex = Position::TopLeft;
    Resolution ResolutionIndex = Resolution::Size1024x768;
    Month MonthIndex = Month::January;
    calendar::DateOrder DateOrder = calendar::DateOrder::YearMonthDay;
    std::string StandardColor = "ff0000";
    std::string DateColor = "00ff00";
    std::string MessageColor = "0000ff";
    std::string BackgroundImage;
    std::string FontFace = "Comic Sans MS";
};

} // namespace dayvane::calendar
