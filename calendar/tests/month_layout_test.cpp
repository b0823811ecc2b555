/*
 * Pins down the month grid as percentage strings: where headings, weekday columns and week rows
 * stand for the four corner positions, and which cell each day gets. It also checks what leads up
 * to the grid: month lengths, the text written for the first of a month, and the weekday read back
 * from that text. The grid tests pass the first weekday in directly, so they do not depend on date
 * reading. Weekdays and columns both count from 1 for Sunday to 7 for Saturday.
 */
#include "calendar/month_layout.h"
#include "platform/runtime_error.h"
#include "testing/raised.h"

#include <gtest/gtest.h>
#include <string>

namespace dayvane::calendar {
namespace {

// The strings are compared whole, so the leading blank in " 6%" is part of the expectation. A
// bottom position adds 50 points to the tops, and a right position adds 52 to the lefts: 6 becomes
// 58 and 42 becomes 94.
struct CornerCase {
    Position PositionIndex;
    const char* HeaderTop;
    const char* SundayLeft;
    const char* SaturdayLeft;
    const char* WeekFiveTop;
    bool MessageBoxOnLeft;
};

void PrintTo(const CornerCase& c, std::ostream* out) {
    *out << "position " << IndexOf(c.PositionIndex);
}

class Corners : public testing::TestWithParam<CornerCase> {};

TEST_P(Corners, PlaceHeadingsColumnsAndMessagePanel) {
    const CornerCase& c = GetParam();
    // 1 March 2000 was a Wednesday, hence the 4.
    const MonthLayout layout = MakeMonthLayout(Month::March, 2000, c.PositionIndex, 4);

    EXPECT_EQ(HeaderTop(layout), c.HeaderTop);
    EXPECT_EQ(ColumnLeft(layout, 1), c.SundayLeft);
    EXPECT_EQ(ColumnLeft(layout, 7), c.SaturdayLeft);
    EXPECT_EQ(WeekRowTop(layout, 5), c.WeekFiveTop);
    // The message box takes the side away from the calendar, so the right-hand positions expect it
    // on the left.
    EXPECT_EQ(MessageBoxOnLeft(PlacementFromPosition(c.PositionIndex)), c.MessageBoxOnLeft);
}

INSTANTIATE_TEST_SUITE_P(
    FourCorners, Corners,
    testing::Values(CornerCase{Position::TopLeft, "10%", " 6%", "42%", "40%", false},
                    CornerCase{Position::BottomLeft, "60%", " 6%", "42%", "90%", false},
                    CornerCase{Position::TopRight, "10%", "58%", "94%", "40%", true},
                    CornerCase{Position::BottomRight, "60%", "58%", "94%", "90%", true}));

// Columns run from 1 to 7 and week rows from 1 to 5, while choices count from 0. The probes
// therefore sit one step outside each range, and the last two checks show that the end values
// themselves still work.
TEST(Tables, AreNeverReadOutsideThemselves) {
    const MonthLayout layout = MakeMonthLayout(Month::March, 2000, Position::TopLeft, 4);
    EXPECT_THROW(ColumnLeft(layout, 0), std::out_of_range);
    EXPECT_THROW(ColumnLeft(layout, 8), std::out_of_range);
    EXPECT_THROW(WeekRowTop(layout, 6), std::out_of_range);
    EXPECT_THROW(ChoiceAt<Month>(12), std::out_of_range);
    EXPECT_THROW(ChoiceAt<Position>(-1), std::out_of_range);
    EXPECT_THROW(ChoiceAt<Resolution>(3), std::out_of_range);
    EXPECT_THROW(ChoiceAt<DateOrder>(3), std::out_of_range);
    EXPECT_EQ(ChoiceAt<Month>(11), Month::December);
    EXPECT_EQ(ChoiceAt<Resolution>(0), Resolution::Size640x480);
}

// A year divisible by 4 is a leap year unless 100 divides it and 400 does not: 1900 and 2100 give
// 28 days, 2000 gives 29. Years 0 and -4 go through the same arithmetic and are not refused.
TEST(MonthLengths, FollowTheGregorianLeapRule) {
    struct Case {
        Month MonthIndex;
        std::int32_t Year;
        int Length;
    };
    constexpr Month February = Month::February;
    for (const Case& c :
         {Case{Month::January, 2001, 31}, Case{February, 2001, 28}, Case{February, 1900, 28},
          Case{February, 2000, 29}, Case{February, 2004, 29}, Case{February, 2100, 28},
          Case{February, 0, 29}, Case{February, -4, 29}, Case{Month::April, 2000, 30},
          Case{Month::December, 2000, 31}}) {
        EXPECT_EQ(MonthLengthOf(c.MonthIndex, c.Year), c.Length)
            << "month " << IndexOf(c.MonthIndex) << " of " << c.Year;
    }
}

// Month and day are padded to two digits but the year is the bare number, so 99 stays "99", 0
// stays "0" and -5 keeps its sign.
TEST(FirstOfMonthText, WritesTheThreeOrdersWithSlashes) {
    struct Case {
        Month MonthIndex;
        std::int32_t Year;
        DateOrder Order;
        const char* Text;
    };
    constexpr Month September = Month::September, October = Month::October;
    for (const Case& c : {Case{September, 2000, DateOrder::YearMonthDay, "2000/09/01"},
                          Case{September, 2000, DateOrder::MonthDayYear, "09/01/2000"},
                          Case{September, 2000, DateOrder::DayMonthYear, "01/09/2000"},
                          Case{October, 2000, DateOrder::YearMonthDay, "2000/10/01"},
                          Case{October, 2000, DateOrder::MonthDayYear, "10/01/2000"},
                          Case{October, 2000, DateOrder::DayMonthYear, "01/10/2000"},
                          Case{Month::November, 1999, DateOrder::MonthDayYear, "11/01/1999"},
                          Case{Month::January, 99, DateOrder::YearMonthDay, "99/01/01"},
                          Case{Month::January, 0, DateOrder::DayMonthYear, "01/01/0"},
                          Case{Month::March, -5, DateOrder::YearMonthDay, "-5/03/01"}}) {
        EXPECT_EQ(FirstOfMonthText(c.MonthIndex, c.Year, c.Order), c.Text);
    }
}

const platform::DateReader DayFirstReader{{platform::ShortDateOrder::DayMonthYear, '/'}, 2026};

TEST(WeekdayOfFirst, ReadsTheDateInTheSystemsOrder) {
    // 1 September 2000 was a Friday, hence 6.
    EXPECT_EQ(WeekdayOfFirst(Month::September, 2000, DateOrder::DayMonthYear, DayFirstReader), 6);
    // A two-digit year is read in the current century: 1 January 2099 is a Thursday.
    const platform::DateReader yearFirst{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    EXPECT_EQ(WeekdayOfFirst(Month::January, 99, DateOrder::YearMonthDay, yearFirst), 5);
}

// Read day first, the leading 2000 lands in the day, which no month can hold, so the reading
// itself fails.
TEST(WeekdayOfFirst, RejectsATextTheSystemCannotRead) {
    EXPECT_EQ(test::RaisedMessage<platform::ConvertError>([] {
                  WeekdayOfFirst(Month::March, 2000, DateOrder::YearMonthDay, DayFirstReader);
              }),
              "'2000/03/01' is not a valid date");
}

TEST(WeekdayOfFirst, RejectsADateThatIsNotTheFirstOfTheMonth) {
    // Read day first, 03/01/2000 would be the 3rd of January: a wrong weekday, never a page.
    EXPECT_EQ(test::RaisedMessage<platform::ConvertError>([] {
                  // The text is a well-formed date in this order, so the refusal rests on the date
                  // read not being the first of the month asked for.
                  WeekdayOfFirst(Month::March, 2000, DateOrder::MonthDayYear, DayFirstReader);
              }),
              "'03/01/2000' is not a valid date");
}

struct MonthCase {
    const char* Name;
    Month MonthIndex;
    std::int32_t Year;
    int FirstWeekday;
};

void PrintTo(const MonthCase& c, std::ostream* out) {
    *out << c.Name;
}

class DayCellsOf : public testing::TestWithParam<MonthCase> {
protected:
    // GetParam is valid only while a parameterised test runs, so this may be called only from a
    // TEST_P body.
    static MonthLayout Layout(Position position) {
        return MakeMonthLayout(GetParam().MonthIndex, GetParam().Year, position,
                               GetParam().FirstWeekday);
    }
};

// Each day stands in the column of its weekday, in the week row a wall calendar gives it;
// a sixth week row folds back onto week row 1, whose leading columns are free.
TEST_P(DayCellsOf, GiveEveryDayItsWeekdayColumnInDayOrder) {
    for (int position = 0; position < ChoiceCount<Position>; ++position) {
        const MonthLayout layout = Layout(ChoiceAt<Position>(position));
        const std::vector<DayCell> cells = DayCells(layout);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(layout.MonthLength));
        for (int day = 1; day <= layout.MonthLength; ++day) {
            // The slot counts cells from the Sunday of the first week, starting at 0. For 31
            // December 2000 it is 6 - 1 + 31 - 1 = 35, giving column 1 and row 6, which folds to
            // row 1.
            const int slot = layout.FirstWeekday - 1 + day - 1;
            const int column = slot % 7 + 1;
            const int row = slot / 7 + 1 == 6 ? 1 : slot / 7 + 1;
            const DayCell expected{day, row, column, WeekRowTop(layout, row),
                                   ColumnLeft(layout, column)};
            EXPECT_EQ(cells[static_cast<std::size_t>(day - 1)], expected) << "day " << day;
        }
    }
}

// December and April 2000 spill one day into a sixth row and January 2000 spills two; the others
// end within five. The names become part of the test names, so they must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Months, DayCellsOf,
                         testing::Values(MonthCase{"October2000", Month::October, 2000, 1},
                                         MonthCase{"February2003", Month::February, 2003, 7},
                                         MonthCase{"February2015", Month::February, 2015, 1},
                                         MonthCase{"February2004", Month::February, 2004, 1},
                                         MonthCase{"January2000", Month::January, 2000, 7},
                                         MonthCase{"April2000", Month::April, 2000, 7},
                                         MonthCase{"December2000", Month::December, 2000, 6}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(DayCells, SpotChecksOfWellKnownMonths) {
    const auto october = DayCells(MakeMonthLayout(Month::October, 2000, Position::TopLeft, 1));
    // The cells are indexed from 0, so index 28 is the 29th.
    EXPECT_EQ(october[28], (DayCell{29, 5, 1, "40%", " 6%"}));
    EXPECT_EQ(october[30], (DayCell{31, 5, 3, "40%", "18%"}));

    const auto february2004 = MakeMonthLayout(Month::February, 2004, Position::BottomRight, 1);
    EXPECT_EQ(DayCells(february2004).back(), (DayCell{29, 5, 1, "90%", "58%"}));

    // 24/31: the last days of a six-week month share week row 1 with the 1st.
    const auto december = DayCells(MakeMonthLayout(Month::December, 2000, Position::TopLeft, 6));
    EXPECT_EQ(december.front(), (DayCell{1, 1, 6, "20%", "36%"}));
    EXPECT_EQ(december.back(), (DayCell{31, 1, 1, "20%", " 6%"}));
}

} // namespace
} // namespace dayvane::calendar
