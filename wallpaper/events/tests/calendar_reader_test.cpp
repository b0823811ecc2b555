// Each calendar read by a process of its own: what it gives, and what becomes of a calendar that
// stops, starves or hangs its reader.
#include "testing/temp_folder.h"
#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dayvane::wallpaper::events {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

const std::string Reader = DAYVANE_CALENDAR_READER;

TEST(CalendarReader, GivesWhatReadingInProcessGives) {
    const std::string vdir = DAYVANE_TEST_DATA "/calendars/vdir";
    const std::string invalid = DAYVANE_TEST_DATA "/calendars/invalid-recurrence.ics";
    // Both calendars add to the same MonthEvents, so the comparison covers what they give
    // together.
    MonthEvents apart, here;
    for (const std::string& calendar : {vdir, invalid}) {
        EXPECT_TRUE(ReadCalendarApart(Reader, calendar, 2027, 3, 10s, apart));
        ReadCalendar(calendar, 2027, 3, here);
    }
    for (std::size_t day = 1; day <= 31; ++day)
        EXPECT_EQ(DayText(apart.Days[day]), DayText(here.Days[day])) << day;
    EXPECT_EQ(apart.Problems, here.Problems);
    // Without this, two empty lists of problems would pass as equal.
    EXPECT_FALSE(apart.Problems.empty());
}

// Readers that end as a calendar could make the real one end, standing in for it.
struct EndingCase {
    const char* Name;
    const char* Script;
    // The value ReadCalendarApart must return: false for the readers that hang, true for those
    // that end by themselves, even by a crash.
    bool Kept;
    std::string Problem; // after "The calendar PATH "
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// bytes.
void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.Name;
}

class ReaderEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(ReaderEnding, LeavesTheCalendarOutAndSaysWhy) {
    TempFolder folder;
    const std::string reader = folder.File("reader");
    test::WriteBytes(reader, std::string("#!/bin/sh\n") + GetParam().Script + "\n");
    // The script is started as a program, so it needs the right to execute.
    std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
    MonthEvents events;
    // Put there beforehand to show that a failing reader neither removes nor adds events on that
    // day.
    events.Days[3].push_back({-1, "From another calendar"});
    EXPECT_EQ(ReadCalendarApart(reader, "/home/ann/work.ics", 2027, 3, 1s, events),
              GetParam().Kept);
    EXPECT_EQ(events.Problems,
              std::vector<std::string>{"The calendar /home/ann/work.ics " + GetParam().Problem});
    EXPECT_EQ(DayText(events.Days[3]), "From another calendar<BR>");
}

// `exec` puts sleep in the shell's own process, so no child is left behind when that process is
// stopped. HangsHavingSaidHalf writes output first, and must still count as a hang.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderEnding,
    testing::Values(EndingCase{"Crashes", "kill -SEGV $$", true,
                               "stops its reader (Segmentation fault), and is left out"},
                    EndingCase{"RunsOutOfMemory", "exit 3", true,
                               "needs more than 512 MB to read, and is left out"},
                    EndingCase{"Hangs", "exec sleep 30", false,
                               "takes longer than 1 second to read, and is left out"},
                    EndingCase{"HangsHavingSaidHalf", "printf '1\\n'; exec sleep 30", false,
                               "takes longer than 1 second to read, and is left out"},
                    EndingCase{"AnswersNonsense", "printf 'not events'", true,
                               "could not be read: its reader gave no answer, and is left out"}),
    [](const testing::TestParamInfo<EndingCase>& param) { return param.param.Name; });

// Here no process runs at all, so the problem names the reader's path and the system's reason, and
// the result is false.
TEST(CalendarReader, AMissingReaderIsSaid) {
    MonthEvents events;
    EXPECT_FALSE(
        ReadCalendarApart("/nonexistent/reader", "/home/ann/work.ics", 2027, 3, 1s, events));
    EXPECT_EQ(events.Problems,
              std::vector<std::string>{"The calendar /home/ann/work.ics could not be read: the "
                                       "calendar reader /nonexistent/reader cannot be started: "
                                       "No such file or directory, and is left out"});
}

} // namespace
} // namespace dayvane::wallpaper::events
