#pragma once

#include <string>

namespace dayvane::calendar {

// The order in which the date text of the 1st is written, as the Debug group offers it.
enum class DateOrder { YearMonthDay = 0, MonthDayYear = 1, DayMonthYear = 2 };

// Everything Generate reads from the main window, with the window's starting values.
struct CalendarSettings {
    // The page is written under this name; blanks only count as missing.
    std::string DestinationText;
    std::string YearText;
    int PositionIndex = 0;   // 0 Top Left, 1 Bottom Left, 2 Top Right, 3 Bottom Right
    int ResolutionIndex = 2; // 0 640 x 480, 1 800 x 600, 2 1024 x 768
    int MonthIndex = 0;      // 0 = January
    calendar::DateOrder DateOrder = calendar::DateOrder::YearMonthDay;
    std::string StandardColor = "ff0000";
    std::string DateColor = "00ff00";
    std::string MessageColor = "0000ff";
    std::string BackgroundImage;
    std::string FontFace = "Comic Sans MS";
};

} // namespace dayvane::calendar
