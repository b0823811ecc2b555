/*
 * Turns a typed date into a checked calendar date, following the order and separator of the given
 * settings. A scanner walks the text once from left to right, the three numbers are placed by the
 * order, a short year is given its century, and only then is the whole date checked. A failure on
 * the way comes back as an empty optional, which the reader turns into one ConvertError.
 */
#include "platform/date_reader.h"

#include "platform/clock.h"
#include "platform/runtime_error.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace dayvane::platform {

namespace {

std::chrono::year_month_day ToYearMonthDay(CivilDate date) {
    return {std::chrono::year(date.Year), std::chrono::month(static_cast<unsigned>(date.Month)),
            std::chrono::day(static_cast<unsigned>(date.Day))};
}

// The ranges alone let 31 April through; ok() then refuses it, and it knows leap years, so 29
// February 2023 fails too.
bool IsValid(CivilDate date) {
    // Range checks first: chrono's month and day hold small numbers only.
    return date.Year >= 1 && date.Year <= 9999 && date.Month >= 1 && date.Month <= 12 &&
           date.Day >= 1 && date.Day <= 31 && ToYearMonthDay(date).ok();
}

class DateScanner {
public:
    DateScanner(std::string_view text, char separator) : text_(text), separator_(separator) {}

    std::optional<int> Number() {
        SkipBlanks();
        const std::size_t start = at_;
        int value = 0;
        // Digits past the limit are still consumed, so the scan goes on behind the number; value
        // stops at 999999 at most and cannot overflow.
        for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_) {
            // Saturate: any number this large is rejected as a date part anyway.
            value = value > 99999 ? value : value * 10 + (text_[at_] - '0');
        }
        if (at_ == start)
            return std::nullopt;
        return value;
    }

    bool Separator() {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == separator_) {
            ++at_;
            return true;
        }
        return false;
    }

    bool AtEnd() {
        SkipBlanks();
        return at_ == text_.size();
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
    }

    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
};

std::optional<CivilDate> ScanDate(std::string_view text, const ShortDateSettings& settings,
                                  int currentYear) {
    DateScanner scan(text, settings.Separator);
    auto first = scan.Number();
    if (!first || !scan.Separator())
        return std::nullopt;
    auto second = scan.Number();
    if (!second || !scan.Separator())
        return std::nullopt;
    auto third = scan.Number();
    if (!third)
        return std::nullopt;
    // The result is dropped because a closing separator is optional: with '.', "1.2.2024." passes,
    // while a second '.' fails the end check.
    scan.Separator();
    if (!scan.AtEnd())
        return std::nullopt;

    CivilDate date;
    switch (settings.Order) {
    case ShortDateOrder::MonthDayYear:
        date = {*third, *first, *second};
        break;
    case ShortDateOrder::DayMonthYear:
        date = {*third, *second, *first};
        break;
    case ShortDateOrder::YearMonthDay:
        date = {*first, *second, *third};
        break;
    }
    // With currentYear 2024 the century is 2024 / 100 * 100 = 2000, so 24 becomes 2024 and 99
    // becomes 2099. The value decides, not the digits typed: "0024" gives 2024 as well.
    if (date.Year <= 99)
        date.Year += currentYear / 100 * 100;

    if (!IsValid(date))
        return std::nullopt;
    return date;
}

} // namespace

int DayOfWeek(CivilDate date) {
    const std::chrono::weekday weekday{std::chrono::sys_days(ToYearMonthDay(date))};
    // c_encoding() counts from 0 for Sunday. The date must be a real one, as nothing checks it
    // here.
    return static_cast<int>(weekday.c_encoding()) + 1;
}

CivilDate DateReader::Read(std::string_view text) const {
    if (auto date = ScanDate(text, Settings, CurrentYear))
        return *date;
    throw ConvertError(FormatMessage("'%s' is not a valid date", text));
}

DateReader DateReader::FromSystem() {
    return DateReader{ShortDateSettings::FromUserLocale(), Today().Year};
}

} // namespace dayvane::platform
