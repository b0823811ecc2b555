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

} // namespace
} // namespace dayvane::platform
