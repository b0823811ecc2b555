// The rules the reader steps itself, or checks before libical may search for ever: their
// instances as the standard counts them, from their start or from a later month.
#include "wallpaper/events/recurrence_days.h"
#include "wallpaper/events/rule_walk.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dayvane::wallpaper::events {
namespace {

// One rule and what the walk must give for it. A Start without a time, as 20260101, makes the
// instances dates as well. No case that sets From has a COUNT, so those of them that end do so by
// UNTIL.
struct WalkCase {
    const char* Name;
    const char* Rule;
    const char* Start;                 // DTSTART's wall clock
    const char* From;                  // where the walk is moved to first, or nullptr
    std::vector<std::string> Expected; // the first instances
    bool Ends = false;                 // and no more after them
    // A walk that gives up hands out nothing more, so a case that sets this sets Ends as well; an
    // end by COUNT, by UNTIL or for want of a day leaves it false.
    bool GivesUp = false;
};

// GoogleTest finds this by the argument's namespace; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.Name;
}

// The string is copied at once, as libical hands out a buffer of its own that later calls reuse. A
// date's text has no time: 20260101, not 20260101T000000.
std::string Text(Moment wall, bool isDate) {
    return icaltime_as_ical_string(TimeAtWall(wall, isDate));
}

class RuleWalkOf : public testing::TestWithParam<WalkCase> {};

TEST_P(RuleWalkOf, GivesTheInstancesTheStandardCounts) {
    const WalkCase& c = GetParam();
    const icaltimetype start = icaltime_from_string(c.Start);
    RuleWalk walk(icalrecurrencetype_from_string(c.Rule), start);
    // Moved before the first Next(), so the instances between Start and From are never read here,
    // yet the steps must still count from Start.
    if (c.From != nullptr)
        walk.MoveTo(WallOf(icaltime_from_string(c.From)));
    std::vector<std::string> given;
    std::optional<Moment> wall = walk.Next();
    // Unless the walk ends early, Next() is called once more than there are instances to compare.
    // That spare answer, left in wall, tells whether the rule has ended. With nothing expected the
    // loop does not run, and the first answer is the spare one.
    for (; wall && given.size() < c.Expected.size(); wall = walk.Next())
        given.push_back(Text(*wall, start.is_date != 0));
    EXPECT_EQ(given, c.Expected);
    EXPECT_EQ(!wall.has_value(), c.Ends) << (wall ? Text(*wall, start.is_date != 0) : "");
    EXPECT_EQ(walk.GaveUp(), c.GivesUp);
}

// Steps count from Start: 735 hours, or 147 steps of 5, lie between 20260301T130317 and
// 20260401T040317. Week one of 2026 begins on 29 December 2025, so its Monday comes before DTSTART
// and uses up none of the COUNT. The last week of 2026 begins on 28 December, and its Friday is 1
// January 2027. With INTERVAL=2 from 2021 the years are odd, and week one of 2031 begins on 30
// December 2030. A second is a set of one, so BYSETPOS=2 never picks.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleWalkOf,
    testing::Values(WalkCase{"HourlyIntervalFromAMonthOn",
                             "FREQ=HOURLY;INTERVAL=5;UNTIL=20260401T150000",
                             "20260301T130317",
                             "20260401T000000",
                             {"20260401T040317", "20260401T090317", "20260401T140317"},
                             true},
                    WalkCase{"MinutelyIntervalFromAMonthOn",
                             "FREQ=MINUTELY;INTERVAL=240;UNTIL=20260401T100000",
                             "20260301T130300",
                             "20260401T000000",
                             {"20260401T010300", "20260401T050300", "20260401T090300"},
                             true},
                    WalkCase{"SecondlyIntervalFromAMonthOn",
                             "FREQ=SECONDLY;INTERVAL=7;UNTIL=20260401T000020",
                             "20260301T130317",
                             "20260401T000000",
                             {"20260401T000002", "20260401T000009", "20260401T000016"},
                             true},
                    WalkCase{"MinutelyIntervalWithinAnHourOfTheDay",
                             "FREQ=MINUTELY;INTERVAL=7;BYHOUR=9;COUNT=3",
                             "20260301T130317",
                             nullptr,
                             {"20260302T090017", "20260302T090717", "20260302T091417"},
                             true},
                    WalkCase{"HourlyExpandsItsMinutesAndPicksTheLast",
                             "FREQ=HOURLY;BYMINUTE=10,20,30;BYSETPOS=-1;COUNT=3",
                             "20260301T130000",
                             nullptr,
                             {"20260301T133000", "20260301T143000", "20260301T153000"},
                             true},
                    WalkCase{"HourlyOnMondaysAlone",
                             "FREQ=HOURLY;INTERVAL=12;BYDAY=MO;COUNT=3",
                             "20260301T060000",
                             nullptr,
                             {"20260302T060000", "20260302T180000", "20260309T060000"},
                             true},
                    WalkCase{"EverySecondOfFebruaryFoundFromMarch",
                             "FREQ=SECONDLY;BYMONTH=2",
                             "20260201T000000",
                             "20260301T000000",
                             {"20270201T000000", "20270201T000001"}},
                    WalkCase{"WeekOneAroundNewYearCountsFromDtstart",
                             "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO,TH;COUNT=4",
                             "20260101",
                             nullptr,
                             {"20260101", "20270104", "20270107", "20280103"},
                             true},
                    WalkCase{"WeeksStartingOnSunday",
                             "FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU;WKST=SU",
                             "20270103",
                             nullptr,
                             {"20270103", "20280102", "20281231"}},
                    WalkCase{"TheLastWeekOfTheYear",
                             "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=MO,FR;UNTIL=20280101",
                             "20261228",
                             nullptr,
                             {"20261228", "20270101", "20271227", "20271231"},
                             true},
                    WalkCase{"AWeekNumberWithoutWeekdaysTakesDtstarts",
                             "FREQ=YEARLY;BYWEEKNO=20;COUNT=2",
                             "20270519T080000",
                             nullptr,
                             {"20270519T080000", "20280517T080000"},
                             true},
                    WalkCase{"WeekNumbersFromALaterYear",
                             "FREQ=YEARLY;INTERVAL=2;BYWEEKNO=1;BYDAY=MO",
                             "20210104",
                             "20290601",
                             {"20301230", "20330103"}},
                    WalkCase{"ARuleNoDayMeetsGivesNothing",
                             "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=15,16,17,18,19,20,21;BYDAY=1SU",
                             "20170219T000000",
                             nullptr,
                             {},
                             true},
                    WalkCase{"AnHourlyRuleNoDayMeetsGivesNothing",
                             "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30",
                             "20170219T000000",
                             nullptr,
                             {},
                             true},
                    WalkCase{"BeforeNineteenSeventy",
                             "FREQ=YEARLY;COUNT=2",
                             "19650704T093000",
                             nullptr,
                             {"19650704T093000", "19660704T093000"},
                             true},
                    WalkCase{"PositionsThatNeverPickGiveUp",
                             "FREQ=SECONDLY;BYSETPOS=2",
                             "20260301T000000",
                             nullptr,
                             {},
                             true,
                             true}),
    [](const testing::TestParamInfo<WalkCase>& param) { return param.param.Name; });

// The count of an hourly rule walked from its start: its INTERVAL's step holds for a thousand.
TEST(RuleWalk, AnIntervalHoldsItsStepOverAThousandInstances) {
    RuleWalk walk(icalrecurrencetype_from_string("FREQ=HOURLY;INTERVAL=5;COUNT=1000"),
                  icaltime_from_string("20260301T130317"));
    const Moment start = WallOf(icaltime_from_string("20260301T130317"));
    int count = 0;
    for (std::optional<Moment> wall = walk.Next(); wall; wall = walk.Next()) {
        // Compared with start plus count steps of 18000 seconds, not with the instance before, so
        // that a slip is not carried along unseen. The assertion stops the test at the first wrong
        // one; otherwise the loop runs until COUNT makes Next() give nothing.
        ASSERT_EQ(*wall, start + count * 5 * 3600) << count;
        ++count;
    }
    EXPECT_EQ(count, 1000);
}

// Start matters where the rule names no day: BYMONTH=2 from 31 January asks for 31 February, which
// no year has, while FREQ=MONTHLY from the same day is met in every month of 31 days.
struct NeverCase {
    const char* Rule;
    const char* Start;
    bool Never;
};

class NoDayEverOf : public testing::TestWithParam<NeverCase> {};

TEST_P(NoDayEverOf, TellsARuleNoDayMeetsFromOneThatSomeDayDoes) {
    const icaltimetype start = icaltime_from_string(GetParam().Start);
    EXPECT_EQ(NoDayEver(icalrecurrencetype_from_string(GetParam().Rule), DayOfWall(WallOf(start))),
              GetParam().Never)
        << GetParam().Rule;
}

// The first Sunday of a month falls on the 1st to the 7th, so 1SU never meets the 8th to the 14th
// or the 15th to the 21st, while 3SU meets the latter. Day 366 is 31 December, never in January. A
// year is 52 weeks and a day or two, so some years have a 53rd Monday, but no April has a sixth.
// False does not promise a day: week one never reaches June, yet that rule gives false.
INSTANTIATE_TEST_SUITE_P(
    Rules, NoDayEverOf,
    testing::Values(
        NeverCase{"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "20270101", true},
        NeverCase{"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=15,16,17,18,19,20,21;BYDAY=1SU", "20170219",
                  true},
        NeverCase{"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=15,16,17,18,19,20,21;BYDAY=3SU", "20170219",
                  false},
        NeverCase{"FREQ=MONTHLY;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=1SU", "20270101", true},
        NeverCase{"FREQ=MONTHLY;BYMONTHDAY=-1,-2,-3,-4,-5,-6,-7;BYDAY=-1SU", "20270101", false},
        NeverCase{"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20240229", false},
        NeverCase{"FREQ=YEARLY;BYYEARDAY=366;BYMONTH=1", "20270101", true},
        NeverCase{"FREQ=YEARLY;BYDAY=53MO", "20270101", false},
        NeverCase{"FREQ=YEARLY;BYMONTH=4;BYDAY=6MO", "20270101", true},
        NeverCase{"FREQ=YEARLY;BYDAY=-53TH", "20270101", false},
        NeverCase{"FREQ=YEARLY;BYMONTH=2", "20270131", true},
        NeverCase{"FREQ=MONTHLY", "20270131", false},
        NeverCase{"FREQ=SECONDLY;BYMONTH=4;BYMONTHDAY=31", "20270101T000000", true},
        NeverCase{"FREQ=DAILY", "20270101", false},
        NeverCase{"FREQ=YEARLY;BYWEEKNO=1;BYMONTH=6", "20270101", false}));

} // namespace
} // namespace dayvane::wallpaper::events
