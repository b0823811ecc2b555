#include "testing/temp_folder.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/events_cache.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/month_events_text.h"
#include "wallpaper/events/tests/calendar_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace dayvane::wallpaper::events {
namespace {

using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;
using test::Calendar;
using test::Event;

struct CountedReading {
    int Calls = 0;
    CalendarReading Reading() {
        return [this](const std::string& path, int year, int month, MonthEvents& events) {
            ++Calls;
            ReadCalendar(path, year, month, events);
            return true;
        };
    }
};

// An unchanged calendar is not read again; one changed in any way is, and a damaged cache is
// none.
TEST(EventsCache, KeepsWhatAnUnchangedCalendarGaveAndReadsAChangedOne) {
    TempFolder folder;
    const std::filesystem::path calendar = folder.Path() / "c.ics";
    const std::filesystem::path cacheFile = folder.Path() / "cache" / "events";
    CountedReading counted;
    // What a run with the cache as it stands gives for the 5th, the cache kept after.
    const auto fifth = [&] {
        EventsCache cache(cacheFile, counted.Reading());
        MonthEvents events;
        cache.Read(calendar.string(), 2027, 3, events);
        cache.Save();
        return DayText(events.Days[5]);
    };
    WriteBytes(calendar, Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:First\n")));
    EXPECT_EQ(fifth(), "First<BR>");
    struct stat kept {};
    ASSERT_EQ(stat(cacheFile.c_str(), &kept), 0);
    EXPECT_EQ(fifth(), "First<BR>");
    EXPECT_EQ(counted.Calls, 1);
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
    EXPECT_EQ(counted.Calls, 3);
    WriteBytes(cacheFile, "dayvane-events-cache 3\n99\ncut short");
    EXPECT_EQ(fifth(), "Changed<BR>");
    EXPECT_EQ(counted.Calls, 4);
}

// A reading kept by an earlier version of the reader, which read some calendars otherwise, is
// not taken.
TEST(EventsCache, AReadingAnEarlierReaderKeptIsReadAnew) {
    TempFolder folder;
    const std::filesystem::path calendar = folder.Path() / "c.ics";
    const std::filesystem::path cacheFile = folder.Path() / "events";
    WriteBytes(calendar, Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:Now\n")));
    MonthEvents earlier;
    earlier.Days[5].push_back({-1, "Then"});
    std::string kept = "dayvane-events-cache 2\n";
    AppendField(kept, CalendarKey(calendar.string(), 2027, 3));
    AppendMonthEvents(kept, earlier);
    WriteBytes(cacheFile, kept);
    CountedReading counted;
    EventsCache cache(cacheFile, counted.Reading());
    MonthEvents events;
    cache.Read(calendar.string(), 2027, 3, events);
    EXPECT_EQ(DayText(events.Days[5]), "Now<BR>");
    EXPECT_EQ(counted.Calls, 1);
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
    CountedReading counted;
    {
        EventsCache stopped(cacheFile, counted.Reading());
        MonthEvents events;
        stopped.Read(folder.File("a.ics"), 2027, 3, events);
    }
    EventsCache next(cacheFile, counted.Reading());
    MonthEvents events;
    next.Read(folder.File("a.ics"), 2027, 3, events);
    next.Read(folder.File("b.ics"), 2027, 3, events);
    EXPECT_EQ(counted.Calls, 2);
    EXPECT_EQ(DayText(events.Days[5]) + DayText(events.Days[6]), "A<BR>B<BR>");
}

// A reading that ran out of time is not kept: the next run tries again.
TEST(EventsCache, KeepsNoReadingThatAskedNotToBe) {
    TempFolder folder;
    WriteBytes(folder.Path() / "a.ics",
               Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:A\n")));
    int calls = 0;
    for (int run = 0; run < 2; ++run) {
        EventsCache cache(folder.Path() / "events",
                          [&](const std::string&, int, int, MonthEvents& events) {
                              ++calls;
                              events.Problems.push_back("out of time");
                              return false;
                          });
        MonthEvents events;
        cache.Read(folder.File("a.ics"), 2027, 3, events);
        cache.Save();
    }
    EXPECT_EQ(calls, 2);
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
    CountedReading counted;
    EventsCache cache(cacheFile, counted.Reading());
    MonthEvents events;
    cache.Read(folder.File("a.ics"), 2027, 3, events);
    cache.Save();
    struct stat status {};
    ASSERT_EQ(stat(cacheFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
} // namespace dayvane::wallpaper::events
