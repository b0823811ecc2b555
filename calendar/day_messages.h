#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dayvane::calendar {

// The messages of the run, one text per day number 1..31; an empty text means no message.
// Texts only ever grow: nothing empties or shortens them.
class DayMessages {
public:
    static constexpr int FirstDay = 1;
    static constexpr int LastDay = 31;

    static bool IsDayNumber(int day) { return day >= FirstDay && day <= LastDay; }

    // Both raise std::out_of_range for a day outside 1..31.
    const std::string& Text(int day) const;
    void Append(int day, std::string_view text);

    bool HasMessage(int day) const { return !Text(day).empty(); }
    // Whether any text holds a byte outside ASCII.
    bool HasNonAscii() const { return hasNonAscii_; }

private:
    std::array<std::string, LastDay> texts_;
    bool hasNonAscii_ = false;
};

bool IsAscii(std::string_view text);

} // namespace dayvane::calendar
