/*
 * Checks where a calendar month's headings, day columns, week rows and message box stand, how long
 * the month is and on which weekday it starts. The layout tests turn a position index from 0 to 3
 * into two variants with PlacementFromPosition, put them in a MonthLayout and compare the results
 * with fixed percentages or with cells worked out in the test. The date tests write the first of a
 * month as text and have a DateReader read it back. Month indexes count from 0, weekdays from 1
 * for Sunday.
 */
#include "calendar/month_layout.h"
#include "platform/runtime_error.h"
#include "tests/support/raised.h"

#include <gtest/gtest.h>
#include <string>

namespace dayvane::calendar {
namespace {

// One position with the places expected there. One-digit percentages carry a leading blank, so
// they are as long as the two-digit ones.
struct CornerCase {
    int PositionIndex;
    const char* HeaderTop;
    const char* SundayLeft;
    const char* SaturdayLeft;
    const char* WeekFiveTop;
    bool MessageBoxOnLeft;
};

class Corners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(Corners, PlaceHeadingsColumnsAndMessagePanel) {
    const CornerCase& c = GetParam();
    const Placement placement = PlacementFromPosition(c.PositionIndex);
    MonthLayout layout;
    layout.VerticalVariant = placement.VerticalVariant;
    layout.HorizontalVariant = placement.HorizontalVariant;

    EXPECT_EQ(HeaderTop(layout), c.HeaderTop);
    // Sunday is column 1 and Saturday column 7, six steps apart: from 6% to 42% is 6% a column.
    EXPECT_EQ(ColumnLeft(layout, 1), c.SundayLeft);
    EXPECT_EQ(ColumnLeft(layout, 7), c.SaturdayLeft);
    EXPECT_EQ(WeekRowTop(layout, 5), c.WeekFiveTop);
    EXPECT_EQ(MessageBoxOnLeft(layout), c.MessageBoxOnLeft);
}

// Odd indexes move the page down (heading at 60% instead of 10%); indexes 2 and 3 move the days
// right (Sunday at 58% instead of 6%) and put the message box on the left.
INSTANTIATE_TEST_SUITE_P(FourCorners, Corners,
                         ::testing::Values(CornerCase{0, "10%", " 6%", "42%", "40%", false},
                                           CornerCase{1, "60%", " 6%", "42%", "90%", false},
                                           CornerCase{2, "10%", "58%", "94%", "40%", true},
                                           CornerCase{3, "60%", "58%", "94%", "90%", true}));

TEST(MonthLengths, FollowTheGregorianLeapRule) {
    struct Case {
        int MonthIndex;
        std::int32_t Year;
        int Length;
    };
    // 1900 and 2100 divide by 100 but not by 400, so their February has 28 days; 2000 divides by
    // 400 and gets 29. Years 0 and -4 follow the same rule and count as leap years.
    for (const Case& c : {Case{0, 2001, 31}, Case{1, 2001, 28}, Case{1, 1900, 28},
                          Case{1, 2000, 29}, Case{1, 2004, 29}, Case{1, 2100, 28}, Case{1, 0, 29},
                          Case{1, -4, 29}, Case{3, 2000, 30}, Case{11, 2000, 31}}) {
        EXPECT_EQ(MonthLengthOf(c.MonthIndex, c.Year), c.Length)
            << "month " << c.MonthIndex << " of " << c.Year;
    }
}

TEST(FirstOfMonthText, WritesTheThreeOrdersWithSlashes) {
    struct Case {
        int MonthIndex;
        std::int32_t Year;
        DateOrder Order;
        const char* Text;
    };
    // Month and day are padded to two digits, the year is not: 99 stays 99, 0 gives a single 0 and
    // -5 keeps its sign.
    for (const Case& c : {Case{8, 2000, DateOrder::YearMonthDay, "2000/09/01"},
                          Case{8, 2000, DateOrder::MonthDayYear, "09/01/2000"},
                          Case{8, 2000, DateOrder::DayMonthYear, "01/09/2000"},
                          Case{9, 2000, DateOrder::YearMonthDay, "2000/10/01"},
                          Case{9, 2000, DateOrder::MonthDayYear, "10/01/2000"},
                          Case{9, 2000, DateOrder::DayMonthYear, "01/10/2000"},
                          Case{10, 1999, DateOrder::MonthDayYear, "11/01/1999"},
                          Case{0, 99, DateOrder::YearMonthDay, "99/01/01"},
                          Case{0, 0, DateOrder::DayMonthYear, "01/01/0"},
                          Case{2, -5, DateOrder::YearMonthDay, "-5/03/01"}}) {
        EXPECT_EQ(FirstOfMonthText(c.MonthIndex, c.Year, c.Order), c.Text);
    }
}

const platform::DateReader DayFirstReader{{platform::ShortDateOrder::DayMonthYear, '/'}, 2026};

TEST(WeekdayOfFirst, ReadsTheDateInTheSystemsOrder) {
    // 1 September 2000 was a Friday, day 6 when Sunday is 1.
    EXPECT_EQ(WeekdayOfFirst(8, 2000, DateOrder::DayMonthYear, DayFirstReader), 6);
    // A two-digit year is read in the current century: 1 January 2099 is a Thursday.
    const platform::DateReader yearFirst{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    EXPECT_EQ(WeekdayOfFirst(0, 99, DateOrder::YearMonthDay, yearFirst), 5);
}

TEST(WeekdayOfFirst, RejectsATextTheSystemCannotRead) {
    // The reader takes the day first, and 2000 cannot be a day.
    EXPECT_EQ(testing::RaisedMessage<platform::ConvertError>(
                  [] { WeekdayOfFirst(2, 2000, DateOrder::YearMonthDay, DayFirstReader); }),
              "'2000/03/01' is not a valid date");
}

TEST(WeekdayOfFirst, RejectsADateThatIsNotTheFirstOfTheMonth) {
    // Read day first, 03/01/2000 would be the 3rd of January: a wrong weekday, never a page.
    EXPECT_EQ(testing::RaisedMessage<platform::ConvertError>(
                  [] { WeekdayOfFirst(2, 2000, DateOrder::MonthDayYear, DayFirstReader); }),
              "'03/01/2000' is not a valid date");
}

struct MonthCase {
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    int FirstWeekday;
    int Length;
};

class DayCellsOf : public ::testing::TestWithParam<MonthCase> {
protected:
    // Leaves month index and year unset, as the expected cells follow from the first weekday and
    // the length alone.
    static MonthLayout Layout(int positionIndex) {
        const Placement placement = PlacementFromPosition(positionIndex);
        MonthLayout layout;
        layout.FirstWeekday = GetParam().FirstWeekday;
        layout.MonthLength = GetParam().Length;
        layout.VerticalVariant = placement.VerticalVariant;
        layout.HorizontalVariant = placement.HorizontalVariant;
        return layout;
    }
};

// Each day stands in the column of its weekday, in the week row a wall calendar gives it;
// a sixth week row folds back onto week row 1, whose leading columns are free.
TEST_P(DayCellsOf, GiveEveryDayItsWeekdayColumnInDayOrder) {
    for (int position = 0; position < 4; ++position) {
        const MonthLayout layout = Layout(position);
        const std::vector<DayCell> cells = DayCells(layout);
        // A wrong count ends the test here, because the loop below indexes the cells by day.
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(layout.MonthLength));
        for (int day = 1; day <= layout.MonthLength; ++day) {
            // Counts days from 0 at the Sunday of the first week. December 2000 starts on weekday
            // 6, so day 31 has slot 6 - 1 + 31 - 1 = 35: column 35 % 7 + 1 = 1 and row 35 / 7 + 1
            // = 6, folded to 1. The highest possible slot, 36, falls in column 2, while a month
            // with a sixth row starts in column 6 or 7, so no two days meet.
            const int slot = layout.FirstWeekday - 1 + day - 1;
            const int column = slot % 7 + 1;
            const int row = slot / 7 + 1 == 6 ? 1 : slot / 7 + 1;
            const DayCell expected{day, row, column, WeekRowTop(layout, row),
                                   ColumnLeft(layout, column)};
            EXPECT_EQ(cells[static_cast<std::size_t>(day - 1)], expected) << "day " << day;
        }
    }
}

// February 2015 fills exactly four rows; January 2000 folds two days back, April and December 2000
// one each.
INSTANTIATE_TEST_SUITE_P(
    Months, DayCellsOf,
    ::testing::Values(MonthCase{"October2000", 1, 31}, MonthCase{"February2003", 7, 28},
                      MonthCase{"February2015", 1, 28}, MonthCase{"February2004", 1, 29},
                      MonthCase{"January2000", 7, 31}, MonthCase{"April2000", 7, 30},
                      MonthCase{"December2000", 6, 31}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DayCells, SpotChecksOfWellKnownMonths) {
    // The percentages are literal here, while the test above takes them from WeekRowTop and
    // ColumnLeft and so cannot notice a change in those.
    MonthLayout october2000{9, 2000, 31, 1, 1, 1};
    const auto october = DayCells(october2000);
    EXPECT_EQ(october[28], (DayCell{29, 5, 1, "40%", " 6%"}));
    EXPECT_EQ(october[30], (DayCell{31, 5, 3, "40%", "18%"}));

    MonthLayout february2004{1, 2004, 29, 1, 2, 2};
    EXPECT_EQ(DayCells(february2004).back(), (DayCell{29, 5, 1, "90%", "58%"}));

    // 24/31: the last days of a six-week month share week row 1 with the 1st.
    MonthLayout december2000{11, 2000, 31, 6, 1, 1};
    const auto december = DayCells(december2000);
    EXPECT_EQ(december.front(), (DayCell{1, 1, 6, "20%", "36%"}));
    EXPECT_EQ(december.back(), (DayCell{31, 1, 1, "20%", " 6%"}));
}

} // namespace
} // namespace dayvane::calendar
