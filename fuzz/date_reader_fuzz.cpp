// The date reader against a model written from its contract alone. The first input byte picks
// the order and the separator, the next two the current year; the rest is the date text.
#include "fuzz/model_check.h"
#include "platform/date_reader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace {

using dayvane::platform::CivilDate;
using dayvane::platform::ShortDateOrder;

// The month must already be within 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Strips leading zeros but keeps the last digit, so "000" becomes "0". The text must not be empty,
// which the "+" in the pattern ensures. More than six significant digits fit no day, month or
// year, and refusing them keeps stoi from overflowing.
std::optional<int> Part(const std::string& digits) {
    const std::string trimmed =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (trimmed.size() > 6)
        return std::nullopt;
    return std::stoi(trimmed);
}

// Three numbers split by the separator, blanks before each part, one more separator allowed.
const std::regex& Shape(char separator) {
    // Each separator's pattern is compiled once and kept across inputs, as building a regex for
    // every run would be slow.
    static std::map<char, std::regex> shapes;
    auto [at, added] = shapes.try_emplace(separator);
    if (added) {
        // The backslash matters for '.', which would otherwise match any character.
        const std::string s = std::string("\\") + separator;
        at->second =
            std::regex(" *([0-9]+) *" + s + " *([0-9]+) *" + s + " *([0-9]+) *(" + s + " *)?");
    }
    return at->second;
}

std::optional<CivilDate> Model(std::string_view text, ShortDateOrder order, char separator,
                               int currentYear) {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(text.begin(), text.end(), match, Shape(separator)))
        return std::nullopt;
    const auto a = Part(match[1].str()), b = Part(match[2].str()), c = Part(match[3].str());
    if (!a || !b || !c)
        return std::nullopt;
    CivilDate date;
    if (order == ShortDateOrder::MonthDayYear)
        date = {*c, *a, *b};
    else if (order == ShortDateOrder::DayMonthYear)
        date = {*c, *b, *a};
    else
        date = {*a, *b, *c};
    // The value decides, not the number of digits. With current year 2026, 99 becomes 2099; with
    // current year 45, year 0 stays 0 and is refused below.
    if (date.Year < 100)
        date.Year += currentYear - currentYear % 100;
    // The month is checked before DaysInMonth is reached, which keeps its table index in range.
    if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysInMonth(date.Year, date.Month))
        return std::nullopt;
    return date;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    static const ShortDateOrder orders[] = {
        ShortDateOrder::MonthDayYear, ShortDateOrder::DayMonthYear, ShortDateOrder::YearMonthDay};
    static const char separators[] = {'/', '-', '.'};
    // A first byte of 5 gives year-month-day (5 % 3 = 2) and '-' (5 / 3 % 3 = 1). The current year
    // always falls within 1 to 9999.
    const dayvane::platform::DateReader reader{{orders[data[0] % 3], separators[data[0] / 3 % 3]},
                                               1 + (data[1] << 8 | data[2]) % 9999};
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
    dayvane::fuzz::CheckAgainstModel(
        text, Model(text, reader.Settings.Order, reader.Settings.Separator, reader.CurrentYear),
        [&] { return reader.Read(text); }, "' is not a valid date");
    return 0;
}
