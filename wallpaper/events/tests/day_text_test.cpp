/*
 * Checks the text a day's events are turned into. A table of cases, each a name, a day and the
 * exact string expected, runs through one parameterized test. The cases sit under, at and over a
 * bound of 600 characters, where lines are left out and counted, or a lone long summary is cut.
 */
#include "wallpaper/events/day_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dayvane::wallpaper::events {
namespace {

struct DayTextCase {
    const char* Name;
    std::vector<DayEvent> Day;
    std::string Expected;
};

void PrintTo(const DayTextCase& c, std::ostream* out) {
    *out << c.Name;
}

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int n = 0; n < times; ++n)
        all += text;
    return all;
}

// Forty meetings of 28 characters each, "HH:MM Busy meeting number NN".
std::vector<DayEvent> BusyDay() {
    std::vector<DayEvent> day;
    // Two-digit numbers keep each line at 28 characters: 5 for the time, a space, 20 of words, 2
    // digits.
    for (int n = 10; n < 50; ++n)
        day.push_back({8 * 60 + n, "Busy meeting number " + std::to_string(n)});
    return day;
}

std::string BusyDayShown() {
    std::string html;
    // A twenty-second line would make 616, over 600, so 40 - 21 = 19 are counted. The <BR>s are
    // outside the bound.
    for (int n = 10; n < 31; ++n) // 21 lines of 28: 588 characters
        html += "08:" + std::to_string(n) + " Busy meeting number " + std::to_string(n) + "<BR>";
    return html + "+19 more<BR>";
}

class DayTextOf : public testing::TestWithParam<DayTextCase> {};

TEST_P(DayTextOf, KeepsWholeLinesAndCountsTheRest) {
    EXPECT_EQ(DayText(GetParam().Day), GetParam().Expected);
}

// A start of -1 gives a line without a time. The bound counts characters, not bytes: 119 times
// "word " is 595, "word" makes 599 and the ellipsis 600.
INSTANTIATE_TEST_SUITE_P(
    Days, DayTextOf,
    testing::Values(DayTextCase{"Empty", {}, ""},
                    DayTextCase{"ExactlyTheBound",
                                {{-1, std::string(600, 'x')}},
                                std::string(600, 'x') + "<BR>"},
                    DayTextCase{"BusyDayCountsWhatIsLeftOut", BusyDay(), BusyDayShown()},
                    DayTextCase{"ALineThatDoesNotFitIsCountedNotCut",
                                {{-1, "Short"}, {-1, Repeated("\xE6\x97\xA5", 700)}},
                                "Short<BR>+1 more<BR>"},
                    DayTextCase{"ALongFirstSummaryIsCutAtAWord",
                                {{-1, Repeated("word ", 200)}, {-1, "Next"}},
                                Repeated("word ", 119) + "word\xE2\x80\xA6<BR>+1 more<BR>"},
                    DayTextCase{"AWordLongerThanTheBoundIsCutAtAWholeCharacter",
                                {{-1, Repeated("\xE6\x97\xA5", 700)}},
                                Repeated("\xE6\x97\xA5", 599) + "\xE2\x80\xA6<BR>"}),
    [](const testing::TestParamInfo<DayTextCase>& param) { return param.param.Name; });

} // namespace
} // namespace dayvane::wallpaper::events
