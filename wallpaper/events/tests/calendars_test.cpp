// The calendars of a run read side by side within their time: slow ones listed first hide none of
// the others, go last the next time, and show what they gave when they last answered.
#include "testing/environment_guard.h"
#include "testing/temp_folder.h"
#include "wallpaper/events/calendars.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/tests/calendar_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace dayvane::wallpaper::events {
namespace {

using namespace std::chrono_literals;
using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;
using test::Calendar;
using test::Event;

const std::string Reader = DAYVANE_CALENDAR_READER;

// Calendars of one event each, "slow 1" to "slow 3" listed first, then "good 1" to "good 9"; a
// reader that notes each calendar it is asked for and hangs on the slow ones once they are made
// slow, like a calendar on a share that stopped answering; at most two read at once, each
// within a second, all within two and a half.
class SlowCalendarsFirst : public testing::Test {
protected:
    SlowCalendarsFirst() {
        zone_.Set("TZ", "UTC");
        for (const char* kind : {"slow", "good"}) {
            for (int n = 1; n <= (kind == std::string("slow") ? 3 : 9); ++n) {
                const std::string name = std::string(kind) + " " + std::to_string(n);
                WriteBytes(
                    folder_.Path() / (name + ".ics"),
                    Calendar(Event(name, "DTSTART;VALUE=DATE:20270305\nSUMMARY:" + name + "\n")));
                calendars_.push_back(folder_.File(name + ".ics"));
            }
        }
        reader_ = folder_.File("reader");
        dayvane::test::WriteScript(reader_, "printf '%s\\n' \"$2\" >> '" + folder_.File("asked") +
                                                "'\n"
                                                "case \"$2\" in *slow*) [ -e '" +
                                                folder_.File("hang") +
                                                "' ] && exec sleep 30;; esac\n"
                                                "exec '" +
                                                Reader + "' \"$@\"");
    }

    // A run over the calendars at the given time, the cache kept after.
    MonthEvents Run(std::int64_t now) {
        std::filesystem::remove(folder_.Path() / "asked");
        EventsCache cache(folder_.Path() / "cache", [now] { return now; });
        const MonthEvents events =
            ReadCalendars(calendars_, 2027, 3, cache,
                          [&](const std::string& path, int year, int month,
                              std::chrono::milliseconds time, const std::string& keptKey) {
                              return AskReader(reader_, path, year, month, time, keptKey);
                          },
                          {1s, 2500ms, 2});
        cache.Save();
        return events;
    }

    // The calendars asked for in the last run, in the order they were asked for.
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        std::ifstream lines(folder_.Path() / "asked");
        for (std::string line; std::getline(lines, line);)
            asked.push_back(std::filesystem::path(line).stem().string());
        return asked;
    }

    dayvane::test::EnvironmentGuard zone_;
    TempFolder folder_;
    std::vector<std::string> calendars_;
    std::string reader_;
};

TEST_F(SlowCalendarsFirst, HideNoneOfTheOthersGoLastAndShowTheirLastReading) {
    const std::string everyOne = "slow 1<BR>slow 2<BR>slow 3<BR>good 1<BR>good 2<BR>good 3<BR>"
                                 "good 4<BR>good 5<BR>good 6<BR>good 7<BR>good 8<BR>good 9<BR>";
    // 2027-03-04 10:15 UTC
    const std::int64_t answered = 1804155300;
    EXPECT_EQ(DayText(Run(answered).Days[5]), everyOne);
    WriteBytes(folder_.Path() / "hang", "");

    // The slow ones, first in the list, take a reader each for their time: the good ones all
    // answer beside them, and the slow ones show what they gave before, said to be from then.
    const MonthEvents slowNow = Run(answered + 86400);
    EXPECT_EQ(DayText(slowNow.Days[5]), everyOne);
    ASSERT_EQ(slowNow.Problems.size(), 3u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(slowNow.Problems[static_cast<std::size_t>(n - 1)],
                  "The calendar " + folder_.File("slow " + std::to_string(n) + ".ics") +
                      " takes longer than 1 second to read; its events as read on 2027-03-04 "
                      "10:15 are shown");

    // Next time they go last: every good one is read before them.
    // (Two readers take the next calendar each: the last good one and the first slow one may
    // start together.)
    const MonthEvents again = Run(answered + 2 * 86400);
    const std::vector<std::string> asked = Asked();
    ASSERT_EQ(asked.size(), 12u);
    for (std::size_t n = 0; n < asked.size(); ++n) {
        if (asked[n].starts_with("slow")) {
            EXPECT_GE(n, 8u) << asked[n];
        }
    }
    EXPECT_EQ(DayText(again.Days[5]), everyOne);
    EXPECT_EQ(again.Problems.size(), 3u);
}

// A slow calendar never read in time is left out and said; so is one the time of all does not
// reach, and the good ones are shown all the same.
TEST_F(SlowCalendarsFirst, NeverReadInTimeAreLeftOutAndSaid) {
    WriteBytes(folder_.Path() / "hang", "");

    const MonthEvents events = Run(1804155300);

    EXPECT_EQ(DayText(events.Days[5]), "good 1<BR>good 2<BR>good 3<BR>good 4<BR>good 5<BR>"
                                       "good 6<BR>good 7<BR>good 8<BR>good 9<BR>");
    std::vector<std::string> said = events.Problems;
    std::ranges::sort(said);
    ASSERT_EQ(said.size(), 3u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(said[static_cast<std::size_t>(n - 1)],
                  "The calendar " + folder_.File("slow " + std::to_string(n) + ".ics") +
                      " takes longer than 1 second to read, and is left out");
}

// More hung calendars first than the time of all can wait for: the good ones it does not reach
// show their last reading, said as such; the next run reads them first.
TEST_F(SlowCalendarsFirst, ThoseTheTimeOfAllDoesNotReachShowTheirLastReading) {
    for (int n = 4; n <= 6; ++n) {
        const std::string name = "slow " + std::to_string(n);
        WriteBytes(folder_.Path() / (name + ".ics"),
                   Calendar(Event(name, "DTSTART;VALUE=DATE:20270305\nSUMMARY:" + name + "\n")));
        calendars_.insert(calendars_.begin(), folder_.File(name + ".ics"));
    }
    const std::int64_t answered = 1804155300;
    const std::string everyOne = DayText(Run(answered).Days[5]);
    WriteBytes(folder_.Path() / "hang", "");

    // Two readers for two and a half seconds, each hung one taking its second: the six hung ones
    // take it all.
    const MonthEvents cut = Run(answered + 86400);

    EXPECT_EQ(DayText(cut.Days[5]), everyOne);
    ASSERT_EQ(cut.Problems.size(), 15u);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(cut.Problems[static_cast<std::size_t>(5 + n)],
                  "The calendar " + folder_.File("good " + std::to_string(n) + ".ics") +
                      " was not read: the calendars read before it took all of 3 seconds there "
                      "are; its events as read on 2027-03-04 10:15 are shown");

    const MonthEvents next = Run(answered + 2 * 86400);
    EXPECT_EQ(DayText(next.Days[5]), everyOne);
    EXPECT_EQ(std::ranges::count_if(
                  next.Problems,
                  [](const std::string& said) { return said.find("/good ") != std::string::npos; }),
              0)
        << testing::PrintToString(next.Problems);
}

} // namespace
} // namespace dayvane::wallpaper::events
