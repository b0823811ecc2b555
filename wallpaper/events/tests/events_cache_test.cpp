// What each calendar gave, kept from one run to the next: an unchanged calendar is not read again,
// its reader saying only that it is as it was.
#include "testing/temp_folder.h"
#include "wallpaper/events/calendars.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/events_cache.h"
#include "wallpaper/events/tests/calendar_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace dayvane::wallpaper::events {
namespace {

using namespace std::chrono_literals;
using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;
using test::Calendar;
using test::Event;

const std::string Reader = DAYVANE_CALENDAR_READER;

// The real reader, each of its answers counted.
struct CountedReader {
    int Read = 0;
    int Unchanged = 0;

    AskCalendar Ask() {
        return [this](const std::string& path, int year, int month, std::chrono::milliseconds time,
                      const std::string& keptKey) {
            CalendarAnswer answer = AskReader(Reader, path, year, month, time, keptKey);
            ++(answer.Result == CalendarAnswer::Outcome::Unchanged ? Unchanged : Read);
            return answer;
        };
    }
};

// A run over the calendars with the cache as it stands, kept after unless `stopped`.
MonthEvents RunOver(const std::filesystem::path& cacheFile,
                    const std::vector<std::string>& calendars, CountedReader& reader,
                    bool stopped = false) {
    EventsCache cache(cacheFile);
    MonthEvents events = ReadCalendars(calendars, 2027, 3, cache, reader.Ask(), {10s, 30s, 1});
    if (!stopped)
        cache.Save();
    return events;
}

// An unchanged calendar is not read again; one changed in any way is, and a damaged cache is
// none.
TEST(EventsCache, KeepsWhatAnUnchangedCalendarGaveAndReadsAChangedOne) {
    TempFolder folder;
    const std::filesystem::path calendar = folder.Path() / "c.ics";
    const std::filesystem::path cacheFile = folder.Path() / "cache" / "events";
    CountedReader reader;
    // What a run with the cache as it stands gives for the 5th, the cache kept after.
    const auto fifth = [&] { return DayText(RunOver(cacheFile, {calendar}, reader).Days[5]); };
    WriteBytes(calendar, Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:First\n")));
    EXPECT_EQ(fifth(), "First<BR>");
    struct stat kept {};
    ASSERT_EQ(stat(cacheFile.c_str(), &kept), 0);
    EXPECT_EQ(fifth(), "First<BR>");
    EXPECT_EQ(reader.Read, 1);
    EXPECT_EQ(reader.Unchanged, 1);
    // A run that only used what was kept leaves the cache as it is.
    struct stat after {};
    ASSERT_EQ(stat(cacheFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, kept.st_ino);

    // Edited in place to the same size, its modification time put back: read again.
    struct stat before {};
    ASSERT_EQ(stat(calendar.c_str(), &before), 0);
    {
        std::FILE* same = std::fopen(calendar.c_str(), "r+");
        const std::string other =
            Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:Other\n"));
        ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), same), other.size());
        std::fclose(same);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, calendar.c_str(), times, 0), 0);
    EXPECT_EQ(fifth(), "Other<BR>");
    // Changed as a calendar program changes it: read again.
    WriteBytes(calendar, Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:Changed\n")));
    EXPECT_EQ(fifth(), "Changed<BR>");
    EXPECT_EQ(reader.Read, 3);
    WriteBytes(cacheFile, "dayvane-events-cache 5\n99\ncut short");
    EXPECT_EQ(fifth(), "Changed<BR>");
    EXPECT_EQ(reader.Read, 4);
    // A folder of events: one file of it changed is read again.
    std::filesystem::create_directories(folder.Path() / "events");
    WriteBytes(folder.Path() / "events" / "a.ics",
               Calendar(Event("a", "DTSTART;VALUE=DATE:20270306\nSUMMARY:In a folder\n")));
    const auto sixth = [&] {
        return DayText(RunOver(cacheFile, {folder.File("events")}, reader).Days[6]);
    };
    EXPECT_EQ(sixth(), "In a folder<BR>");
    EXPECT_EQ(sixth(), "In a folder<BR>");
    WriteBytes(folder.Path() / "events" / "b.ics",
               Calendar(Event("b", "DTSTART;VALUE=DATE:20270306\nSUMMARY:Beside it\n")));
    EXPECT_EQ(sixth(), "In a folder<BR>Beside it<BR>");
    EXPECT_EQ(reader.Read, 6);
    EXPECT_EQ(reader.Unchanged, 2);
}

// A reading kept by an earlier version of the reader, which read some calendars otherwise, is
// not taken.
TEST(EventsCache, AReadingAnEarlierReaderKeptIsReadAnew) {
    TempFolder folder;
    const std::filesystem::path calendar = folder.Path() / "c.ics";
    const std::filesystem::path cacheFile = folder.Path() / "events";
    WriteBytes(calendar, Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:Fresh\n")));
    CountedReader reader;
    RunOver(cacheFile, {calendar}, reader);
    // The same entry as the reader before this one kept it, with what it read then.
    std::string kept = dayvane::test::ReadBytes(cacheFile);
    ASSERT_TRUE(kept.starts_with("dayvane-events-cache 5\n"));
    ASSERT_NE(kept.find("Fresh"), std::string::npos);
    kept.replace(0, kept.find('\n'), "dayvane-events-cache 4");
    kept.replace(kept.find("Fresh"), 5, "Stale");
    WriteBytes(cacheFile, kept);
    EXPECT_EQ(DayText(RunOver(cacheFile, {calendar}, reader).Days[5]), "Fresh<BR>");
    EXPECT_EQ(reader.Read, 2);
    EXPECT_EQ(reader.Unchanged, 0);
}

// Each calendar is kept as soon as it is read: a run stopped before the next one (killed, out of
// time) still spares the next run the reading.
TEST(EventsCache, KeepsEachCalendarAsSoonAsItIsRead) {
    TempFolder folder;
    const std::filesystem::path cacheFile = folder.Path() / "events";
    WriteBytes(folder.Path() / "a.ics",
               Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:A\n")));
    WriteBytes(folder.Path() / "b.ics",
               Calendar(Event("b", "DTSTART;VALUE=DATE:20270306\nSUMMARY:B\n")));
    CountedReader reader;
    RunOver(cacheFile, {folder.File("a.ics")}, reader, true);
    const MonthEvents events =
        RunOver(cacheFile, {folder.File("a.ics"), folder.File("b.ics")}, reader);
    EXPECT_EQ(reader.Read, 2);
    EXPECT_EQ(reader.Unchanged, 1);
    EXPECT_EQ(DayText(events.Days[5]) + DayText(events.Days[6]), "A<BR>B<BR>");
}

// The cache holds the user's events: theirs alone, whatever files an earlier version left.
TEST(EventsCache, IsTheOwnersAloneWhateverWasThereBefore) {
    TempFolder folder;
    const std::filesystem::path cacheFile = folder.Path() / "events";
    WriteBytes(cacheFile, "dayvane-events-cache 1\n");
    WriteBytes(folder.Path() / "events.new", "");
    for (const char* file : {"events", "events.new"})
        ASSERT_EQ(chmod(folder.File(file).c_str(), 0644), 0);
    WriteBytes(folder.Path() / "a.ics",
               Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:A\n")));
    CountedReader reader;
    RunOver(cacheFile, {folder.File("a.ics")}, reader);
    struct stat status {};
    ASSERT_EQ(stat(cacheFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
} // namespace dayvane::wallpaper::events
