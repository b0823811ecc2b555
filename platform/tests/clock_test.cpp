#include "platform/clock.h"

#include "testing/local_zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dayvane::platform {
namespace {

using namespace std::chrono;

struct TodayCase {
    const char* Zone;
    CivilDate Expected;
};

class TodayAt : public testing::TestWithParam<TodayCase> {};

// Half an hour before midnight in Greenwich, at the end of a February: the day is the local one.
TEST_P(TodayAt, IsTheLocalDateOfTheFixedTime) {
    const test::LocalZone zone(GetParam().Zone);
    const auto fixed = sys_days(2001y / February / 28) + 23h + 30min;
    {
        const FixedClock clock(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Today(), GetParam().Expected);
    }
    EXPECT_NE(Now(), fixed) << "the clock is the computer's again";
}

struct ZoneName {
    std::string operator()(const testing::TestParamInfo<TodayCase>& param) const {
        return std::vector<std::string>{"Greenwich", "AnHourEast", "TenHoursWest"}.at(param.index);
    }
};

INSTANTIATE_TEST_SUITE_P(Zones, TodayAt,
                         testing::Values(TodayCase{"UTC0", {2001, 2, 28}},
                                         TodayCase{"<+01>-1", {2001, 3, 1}},
                                         TodayCase{"<-10>10", {2001, 2, 28}}),
                         ZoneName());

// A clock moved to a time runs on from it, and is the computer's again once the shift goes.
TEST(ShiftedClock, RunsOnFromTheTimeItWasMovedTo) {
    const auto moved = sys_days(2001y / February / 28) + 23h + 59min + 59s;
    {
        const ShiftedClock clock(moved);
        EXPECT_TRUE(ClockShifted());
        const auto first = Now();
        EXPECT_GE(first, moved);
        EXPECT_LT(first, moved + 1min);
        EXPECT_GE(Now(), first) << "the moved clock goes backwards";
    }
    EXPECT_FALSE(ClockShifted());
    EXPECT_GT(Now(), sys_days(2020y / January / 1)) << "the clock is the computer's again";
}

} // namespace
} // namespace dayvane::platform
