/*
 * Checks how short date settings are derived from a locale's date format, how typed dates are read
 * under those settings, and how weekdays are numbered. Each table of cases feeds one parameterised
 * test and has a PrintTo overload, so that a failure shows the case as text. Reading is checked
 * from both sides: an accepted text must give an exact date, a refused one a ConvertError that
 * quotes it. The current year is handed to the reader as a number, so results do not depend on the
 * computer's clock.
 */
#include "platform/date_reader.h"
#include "platform/runtime_error.h"
#include "testing/raised.h"

#include <gtest/gtest.h>

namespace dayvane::platform {
namespace {

// OrderKnown is left at its default of true here, and the defaulted comparison includes it, so a
// format that names no field can never equal one of these three.
constexpr ShortDateSettings MonthFirst{ShortDateOrder::MonthDayYear, '/'};
constexpr ShortDateSettings DayFirst{ShortDateOrder::DayMonthYear, '/'};
constexpr ShortDateSettings YearFirst{ShortDateOrder::YearMonthDay, '/'};

struct FormatCase {
    const char* Format;
    ShortDateSettings Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << '"' << c.Format << '"';
}

class ShortDateFromFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ShortDateFromFormat, TakesOrderAndSeparator) {
    EXPECT_EQ(ShortDateSettings::FromFormat(GetParam().Format), GetParam().Expected);
}

// "%D" and "%F" are spelled out to M/D/Y and Y-M-D before the order is looked for. In "%-d" and
// "%Ey" the flag or modifier is skipped, leaving d and y. The empty format has no field, so the
// defaults stay and OrderKnown turns false.
INSTANTIATE_TEST_SUITE_P(
    LocaleFormats, ShortDateFromFormat,
    testing::Values(FormatCase{"%m/%d/%y", MonthFirst}, FormatCase{"%d/%m/%Y", DayFirst},
                    FormatCase{"%d.%m.%Y", {ShortDateOrder::DayMonthYear, '.'}},
                    FormatCase{"%Y-%m-%d", {ShortDateOrder::YearMonthDay, '-'}},
                    FormatCase{"%e/%m/%Y", DayFirst}, FormatCase{"%D", MonthFirst},
                    FormatCase{"%F", {ShortDateOrder::YearMonthDay, '-'}},
                    FormatCase{"%-d/%-m/%Y", DayFirst}, FormatCase{"%Ey/%m/%d", YearFirst},
                    FormatCase{"", {ShortDateOrder::MonthDayYear, '/', false}}));

struct ReadCase {
    ShortDateSettings Settings;
    int CurrentYear;
    const char* Text;
    CivilDate Expected;
};

void PrintTo(const ShortDateSettings& settings, std::ostream* out) {
    // Indexed by the enumerator's value, so the texts must stand in the order in which
    // ShortDateOrder declares its values.
    static constexpr const char* Orders[] = {"month-day-year", "day-month-year", "year-month-day"};
    *out << Orders[static_cast<int>(settings.Order)] << " with '" << settings.Separator << "'";
}

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << '"' << c.Text << "\" read ";
    PrintTo(c.Settings, out);
    *out << " in " << c.CurrentYear;
}

class DateReaderAccepts : public testing::TestWithParam<ReadCase> {};

TEST_P(DateReaderAccepts, ReadsTheDate) {
    const ReadCase& c = GetParam();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((DateReader{c.Settings, c.CurrentYear}.Read(c.Text)), c.Expected);
}

// A year of one or two digits takes the century of the current year: 99 is 2099 in 2026 but 1999
// in 1999, and 0 is 2000. Three digits stand as written, so 100 is the year 100. Spaces around
// numbers and a single trailing separator are allowed.
INSTANTIATE_TEST_SUITE_P(Dates, DateReaderAccepts,
                         testing::Values(ReadCase{YearFirst, 2026, "2000/03/01", {2000, 3, 1}},
                                         ReadCase{MonthFirst, 2026, "03/01/2000", {2000, 3, 1}},
                                         ReadCase{DayFirst, 2026, "01/09/2000", {2000, 9, 1}},
                                         ReadCase{YearFirst, 2026, " 2000 / 3 /01", {2000, 3, 1}},
                                         ReadCase{YearFirst, 2026, "2000/03/01/", {2000, 3, 1}},
                                         ReadCase{YearFirst, 2026, "2000/03/01 / ", {2000, 3, 1}},
                                         ReadCase{YearFirst, 2026, "2000/02/29", {2000, 2, 29}},
                                         ReadCase{MonthFirst, 2026, "01/01/99", {2099, 1, 1}},
                                         ReadCase{MonthFirst, 1999, "01/01/99", {1999, 1, 1}},
                                         ReadCase{DayFirst, 2026, "01/01/0", {2000, 1, 1}},
                                         ReadCase{YearFirst, 2026, "9999/12/31", {9999, 12, 31}},
                                         ReadCase{YearFirst, 2026, "100/01/01", {100, 1, 1}},
                                         ReadCase{{ShortDateOrder::DayMonthYear, '.'},
                                                  2026,
                                                  "01.09.2000",
                                                  {2000, 9, 1}}));

struct RejectCase {
    ShortDateSettings Settings;
    const char* Text;
};

void PrintTo(const RejectCase& c, std::ostream* out) {
    *out << '"' << c.Text << "\" read ";
    PrintTo(c.Settings, out);
}

class DateReaderRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(DateReaderRejects, RaisesTheConversionErrorWithTheText) {
    const std::string text = GetParam().Text;
    const DateReader reader{GetParam().Settings, 2026};
    EXPECT_EQ(test::RaisedMessage<ConvertError>([&] { reader.Read(text); }),
              "'" + text + "' is not a valid date");
}

// The first two fail because 2000 lands in the month or day place. The rest cover missing parts,
// trailing text, a second trailing separator, a separator other than the configured one, days and
// months that do not exist (2001 is no leap year), signs, years above 9999 and a day too large for
// 32 bits.
INSTANTIATE_TEST_SUITE_P(
    NotDates, DateReaderRejects,
    testing::Values(RejectCase{MonthFirst, "2000/03/01"}, RejectCase{DayFirst, "2000/03/01"},
                    RejectCase{YearFirst, ""}, RejectCase{YearFirst, "2000/03"},
                    RejectCase{YearFirst, "2000/03/01x"}, RejectCase{YearFirst, "2000/03/01//"},
                    RejectCase{YearFirst, "2000-03-01"}, RejectCase{YearFirst, "2001/02/29"},
                    RejectCase{YearFirst, "2000/04/31"}, RejectCase{YearFirst, "2000/13/01"},
                    RejectCase{YearFirst, "2000/00/01"}, RejectCase{YearFirst, "-1/03/01"},
                    RejectCase{YearFirst, "10000/01/01"}, RejectCase{YearFirst, "+2000/03/01"},
                    RejectCase{YearFirst, "2000/03/99999999999"},
                    RejectCase{{ShortDateOrder::DayMonthYear, '.'}, "01/09/2000"}));

// Weekday runs from 1 for Sunday to 7 for Saturday.
struct WeekdayCase {
    CivilDate Date;
    int Weekday;
};

void PrintTo(const WeekdayCase& c, std::ostream* out) {
    *out << c.Date.Year << '-' << c.Date.Month << '-' << c.Date.Day;
}

class DayOfWeekOf : public testing::TestWithParam<WeekdayCase> {};

TEST_P(DayOfWeekOf, CountsFromSunday) {
    EXPECT_EQ(DayOfWeek(GetParam().Date), GetParam().Weekday);
}

// 1 October 2000 was a Sunday, hence 1. The first day of year 1 is a Monday, hence 2, when the
// Gregorian calendar is carried back before its introduction.
INSTANTIATE_TEST_SUITE_P(Dates, DayOfWeekOf,
                         testing::Values(WeekdayCase{{2000, 10, 1}, 1},
                                         WeekdayCase{{2003, 2, 1}, 7}, WeekdayCase{{2000, 9, 1}, 6},
                                         WeekdayCase{{2015, 2, 14}, 7},
                                         WeekdayCase{{2099, 1, 1}, 5}, WeekdayCase{{1, 1, 1}, 2}));

} // namespace
} // namespace dayvane::platform
