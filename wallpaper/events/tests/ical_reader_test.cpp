// The events of a month as the user's iCalendar files give them, and the text each day gets.
#include "testing/local_zone.h"
#include "testing/temp_folder.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/tests/calendar_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace dayvane::wallpaper::events {
namespace {

using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;
using test::Calendar;
using test::Event;

// A zone description for Calendar to put beside its events, so that a TZID in them can be resolved
// from the calendar itself. Summer time starts on the last Sunday of March at 02:00 and ends on
// the last Sunday of October at 03:00. In 2027 the first of these is 28 March, the day the Brunch
// row uses: 10:00 there is already at +0200, or 08:00 UTC.
const std::string Berlin = "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
                           "BEGIN:DAYLIGHT\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nTZNAME:CEST\n"
                           "DTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
                           "END:DAYLIGHT\n"
                           "BEGIN:STANDARD\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nTZNAME:CET\n"
                           "DTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
                           "END:STANDARD\nEND:VTIMEZONE\n";

using dayvane::test::LocalZone;

// Each day's text, for the days that have one.
std::map<int, std::string> DayTexts(const MonthEvents& events) {
    // Days without events get no entry, so comparing the map with an expected one catches a line
    // on a wrong day as well as a missing one.
    std::map<int, std::string> texts;
    // Days is indexed by the day of the month itself, from 1. The loop runs to 31 whatever the
    // month, so an event put on a day the month does not have would show up too.
    for (int day = 1; day <= 31; ++day) {
        if (!events.Days[static_cast<std::size_t>(day)].empty())
            texts[day] = DayText(events.Days[static_cast<std::size_t>(day)]);
    }
    return texts;
}

// One calendar given as text and the month to read from it. Expected names just the days that have
// lines; an empty map asks for a month with nothing in it.
struct EventsCase {
    const char* Name;
    std::string Text;
    int Year;
    int Month;
    std::map<int, std::string> Expected;
};

// GoogleTest finds this by the type of its argument and prints the row's name when a test fails.
// Without it the row would be dumped as raw bytes. It has to stay in the namespace of the struct
// to be found.
void PrintTo(const EventsCase& c, std::ostream* out) {
    *out << c.Name;
}

// The tests read the clock of Berlin, whose clocks go forward on the last Sunday of March.
class MonthEventsOf : public testing::TestWithParam<EventsCase> {
    // A member of the fixture, so the zone is set before the test body starts and lasts until the
    // body is done.
    LocalZone zone_{"Europe/Berlin"};
};

TEST_P(MonthEventsOf, GivesEachDayItsLines) {
    MonthEvents events;
    // The text goes straight to the parser, with no file behind it. The name is there for the
    // reader's messages, which begin with "The calendar" and that name.
    AddMonthEvents(GetParam().Text, "test.ics", GetParam().Year, GetParam().Month, events);
    // The streamed part is evaluated only when the check fails, that is, when there is a first
    // problem to show; front() is not called on an empty list.
    EXPECT_TRUE(events.Problems.empty()) << events.Problems.front();
    EXPECT_EQ(DayTexts(events), GetParam().Expected);
}

// Times ending in Z are shown one hour later here, as Berlin is at +1 until 28 March: 08:00Z gives
// 09:00. Some rows rest on rules easily broken. An excluded date still uses up one of its COUNT,
// so three daily runs from the 1st without the 2nd end on the 3rd, not the 4th. The DTEND of a
// whole-day event is the first day after it, so an end of 1 April leaves 30 and 31 March. An event
// running past midnight has its time on its first day only.
INSTANTIATE_TEST_SUITE_P(
    Calendars, MonthEventsOf,
    testing::Values(
        EventsCase{"WeeklyWithCount",
                   Calendar(Event("w", "DTSTART:20270301T080000Z\nDTEND:20270301T090000Z\n"
                                       "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Choir\n")),
                   2027,
                   3,
                   {{1, "09:00 Choir<BR>"}, {8, "09:00 Choir<BR>"}, {15, "09:00 Choir<BR>"}}},
        EventsCase{"MonthlyOnTheThirtyFirstSkipsShortMonths",
                   Calendar(Event("m", "DTSTART;VALUE=DATE:20270131\n"
                                       "RRULE:FREQ=MONTHLY;BYMONTHDAY=31\nSUMMARY:Accounts\n")),
                   2027,
                   4,
                   {}},
        EventsCase{"MonthlyOnTheThirtyFirstInALongMonth",
                   Calendar(Event("m", "DTSTART;VALUE=DATE:20270131\n"
                                       "RRULE:FREQ=MONTHLY;BYMONTHDAY=31\nSUMMARY:Accounts\n")),
                   2027,
                   5,
                   {{31, "Accounts<BR>"}}},
        EventsCase{"ExcludedDate",
                   Calendar(Event("x", "DTSTART:20270301T070000Z\nRRULE:FREQ=DAILY;COUNT=3\n"
                                       "EXDATE:20270302T070000Z\nSUMMARY:Run\n")),
                   2027,
                   3,
                   {{1, "08:00 Run<BR>"}, {3, "08:00 Run<BR>"}}},
        EventsCase{"MovedInstanceReplacesItsOriginal",
                   Calendar(Event("v", "DTSTART:20270301T170000Z\nRRULE:FREQ=WEEKLY;COUNT=2\n"
                                       "SUMMARY:Class\n") +
                            Event("v", "RECURRENCE-ID:20270308T170000Z\n"
                                       "DTSTART:20270310T180000Z\nSUMMARY:Class, moved\n")),
                   2027,
                   3,
                   {{1, "18:00 Class<BR>"}, {10, "19:00 Class, moved<BR>"}}},
        EventsCase{"WholeDaysByTheirDates",
                   Calendar(Event("a", "DTSTART;VALUE=DATE:20270330\nDTEND;VALUE=DATE:20270401\n"
                                       "SUMMARY:Trip\n")),
                   2027,
                   3,
                   {{30, "Trip<BR>"}, {31, "Trip<BR>"}}},
        EventsCase{"AcrossMidnight",
                   Calendar(Event("n", "DTSTART:20270305T210000Z\nDTEND:20270306T010000Z\n"
                                       "SUMMARY:Party\n")),
                   2027,
                   3,
                   {{5, "22:00 Party<BR>"}, {6, "Party<BR>"}}},
        EventsCase{
            "ZoneOnTheDayTheClocksChange",
            Calendar(Event("z", "DTSTART;TZID=Europe/Berlin:20270328T100000\n"
                                "DTEND;TZID=Europe/Berlin:20270328T110000\nSUMMARY:Brunch\n"),
                     Berlin),
            2027,
            3,
            {{28, "10:00 Brunch<BR>"}}},
        EventsCase{"FloatingTimeIsTheWallClocks",
                   Calendar(Event("f", "DTSTART:20270315T083000\nSUMMARY:Dentist\n")),
                   2027,
                   3,
                   {{15, "08:30 Dentist<BR>"}}},
        EventsCase{
            "CancelledEventsAndInstancesLeftOut",
            Calendar(Event("c", "DTSTART:20270301T100000Z\nSTATUS:CANCELLED\nSUMMARY:Off\n") +
                     Event("s", "DTSTART:20270302T100000Z\nRRULE:FREQ=DAILY;COUNT=2\n"
                                "SUMMARY:Yoga\n") +
                     Event("s", "RECURRENCE-ID:20270303T100000Z\n"
                                "DTSTART:20270303T100000Z\nSTATUS:CANCELLED\nSUMMARY:Yoga\n")),
            2027,
            3,
            {{2, "11:00 Yoga<BR>"}}},
        EventsCase{
            "FoldedEscapedSummaryIsEscapedForTheHtml",
            Calendar(Event("e", "DTSTART;VALUE=DATE:20270320\n"
                                "SUMMARY:Caf\xC3\xA9 <b>&\\, \\; \\\\ \"x\" \n and m\n ore\n")),
            2027,
            3,
            {{20, "Caf\xC3\xA9 &lt;b&gt;&amp;, ; \\ &quot;x&quot; and more<BR>"}}},
        EventsCase{"StartOrderWholeDaysFirst",
                   Calendar(Event("2", "DTSTART:20270322T150000Z\nSUMMARY:Late\n") +
                            Event("1", "DTSTART:20270322T070000Z\nSUMMARY:Early\n") +
                            Event("0", "DTSTART;VALUE=DATE:20270322\nSUMMARY:Spring\n")),
                   2027,
                   3,
                   {{22, "Spring<BR>08:00 Early<BR>16:00 Late<BR>"}}}),
    [](const testing::TestParamInfo<EventsCase>& param) { return param.param.Name; });

// Calendars in the shapes calendar programs and services export, one for each way a reading can
// go wrong, read on the clock of the zone each row names (POSIX rules, so that no row depends on
// this machine's zone files for its own clock).
struct ExportCase {
    // Also the suffix of the test's name, by the function given last to the instantiation, so it
    // must be unique in the table and hold only letters, digits and underscores.
    const char* Name;
    const char* File; // in tests/data/calendars
    // A POSIX TZ string, one of the clocks below. The same file can be read on different clocks,
    // and its events then fall at other times or on other days.
    const char* Zone;
    // A month of 2027, the year the test reads for each row.
    int Month;
    std::map<int, std::string> Expected;
    // What follows "The calendar" and the file's path in each message, which is why these texts
    // begin with a space. An empty list is a demand as well: the file must be read without any
    // complaint.
    std::vector<std::string> Problems;
};

void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.Name;
}

// POSIX counts offsets westward, so CET-1 is one hour ahead of UTC. M3.5.0 is the last Sunday of
// March, at 02:00 when no hour is given; M10.5.0/3 is the last Sunday of October at 03:00.
constexpr const char* BerlinClock = "CET-1CEST,M3.5.0,M10.5.0/3";
// Five and a half hours ahead of UTC all year, with no summer time.
constexpr const char* KolkataClock = "IST-5:30";
// Five hours behind UTC, with clocks going forward at midnight on the second Sunday of March. In
// 2027 that is the 14th, whose first hour does not exist: a night bus at 00:15 on the 13th and
// 15th is shown at 01:15 on the 14th.
constexpr const char* HavanaClock = "CST5CDT,M3.2.0/0,M11.1.0/1";
constexpr const char* UtcClock = "UTC0";

class ExportedCalendar : public testing::TestWithParam<ExportCase> {
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used in a member's initializer.
    LocalZone zone_{GetParam().Zone};
};

// Reads a fixture from disk, so that opening the file and naming it in messages are tested along
// with the parsing. Both the days and the problems are compared whole.
TEST_P(ExportedCalendar, IsReadAsTheStandardSays) {
    // DAYVANE_TEST_DATA has to be a string literal: it is joined to "/calendars/" by the compiler,
    // before any std::string exists.
    const std::string file = std::string(DAYVANE_TEST_DATA "/calendars/") + GetParam().File;
    MonthEvents events;
    ReadCalendar(file, 2027, GetParam().Month, events);
    EXPECT_EQ(DayTexts(events), GetParam().Expected);
    std::vector<std::string> expected;
    // The full path is put in front here because it depends on where the test data lies, which a
    // row of the table cannot spell out.
    for (const std::string& problem : GetParam().Problems)
        expected.push_back("The calendar " + file + problem);
    // Comparing the lists themselves checks the number and order of the messages too, so one
    // problem said twice fails the test.
    EXPECT_EQ(events.Problems, expected);
}

// Three groups of rows can be worked out by hand. Half-hour zone: 09:30 in Kolkata is 04:00 UTC,
// so 05:00 in Berlin; 01:30 on 1 April is 20:00 UTC on 31 March, shown at 22:00 in Berlin, by then
// at +2, and so in another month. Week numbers: 1 January 2027 is a Friday, so week one, which
// holds the first Thursday, runs from Monday the 4th, and the 1st to the 3rd belong to the last
// week of 2026. Week 52 starts on 27 December.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ExportedCalendar,
    testing::Values(
        ExportCase{"EmptyUnknownAndMalformedPropertiesIgnored",
                   "unrelated-property-errors.ics",
                   BerlinClock,
                   3,
                   {{2, "10:00 Planning<BR>"}, {3, "Offsite<BR>"}},
                   {}},
        ExportCase{"ZonedRecurrenceIdsMoveAndCancelTheirInstances",
                   "zoned-recurrence-id.ics",
                   BerlinClock,
                   3,
                   {{5, "09:00 Team<BR>"}, {12, "09:00 Team<BR>"}, {29, "09:00 Team (Monday)<BR>"}},
                   {}},
        ExportCase{"ThisAndFutureChangesEveryLaterInstance",
                   "this-and-future.ics",
                   BerlinClock,
                   3,
                   {{1, "09:00 Standup<BR>"},
                    {2, "09:00 Standup<BR>"},
                    {3, "09:00 Standup<BR>"},
                    {4, "09:00 Standup<BR>"},
                    {5, "09:00 Standup<BR>"},
                    {6, "09:00 Standup<BR>"},
                    {7, "09:00 Standup<BR>"},
                    {8, "09:00 Standup<BR>"},
                    {9, "09:00 Standup<BR>"},
                    {10, "11:00 Standup (later)<BR>"},
                    {11, "11:00 Standup (later)<BR>"},
                    {12, "11:00 Standup (later)<BR>"},
                    {13, "11:00 Standup (later)<BR>"},
                    {14, "11:00 Standup (later)<BR>"}},
                   {}},
        ExportCase{"DuplicateInstancesShownOnce",
                   "duplicate-instances.ics",
                   BerlinClock,
                   3,
                   {{1, "18:00 Choir<BR>"}, {8, "18:00 Choir<BR>"}},
                   {}},
        ExportCase{"PeriodAndZonedRdates",
                   "rdate-forms.ics",
                   BerlinClock,
                   3,
                   {{1, "15:00 Session<BR>"},
                    {5, "11:00 Session<BR>"},
                    {6, "23:00 Session<BR>"},
                    {7, "Session<BR>"},
                    {10, "15:00 Session<BR>"},
                    {17, "14:00 Session<BR>"}},
                   {}},
        ExportCase{"SeveralCalendarObjectsInOneFile",
                   "several-calendars.ics",
                   BerlinClock,
                   3,
                   {{8, "Women&#39;s day<BR>"}, {9, "13:00 Lunch<BR>"}},
                   {}},
        ExportCase{"LatestRevisionOfAUid",
                   "revisions.ics",
                   BerlinClock,
                   3,
                   {{13, "10:00 Review (latest)<BR>"}, {21, "Party (moved)<BR>"}},
                   {}},
        ExportCase{
            "InvalidRecurrenceKeepsTheFirstInstance",
            "invalid-recurrence.ics",
            BerlinClock,
            3,
            {{4, "Empty rule<BR>"}, {5, "13:00 Count and until<BR>"}, {6, "Empty date list<BR>"}},
            {" has 3 events whose repetition could not be read; their first day is shown"}},
        ExportCase{"GlobalZoneIdsNameTheirZoneAndUnknownOnesAreSaid",
                   "global-zone-ids.ics",
                   BerlinClock,
                   3,
                   {{2, "15:00 Call New York<BR>"}, {3, "09:00 Rover pass<BR>"}},
                   {" names time zones it does not describe (Mars/Olympus_Mons); their times are "
                    "shown as written"}},
        ExportCase{
            "TimesInAnyZoneNameTheInstancesOfASeriesOnTheWallClock",
            "unknown-zone-exdates.ics",
            BerlinClock,
            3,
            {{1, "12:00 Lunch walk<BR>"}, {4, "12:00 Lunch walk<BR>"}, {5, "12:00 Lunch walk<BR>"}},
            {" names time zones it does not describe ((UTC-05:00) Eastern Time (US and "
             "Canada)); their times are shown as written"}},
        ExportCase{"BlankLinesBeforeFoldsAsOldMozillaWroteThem",
                   "blank-lines-before-folds.ics",
                   BerlinClock,
                   3,
                   {{20, "Spring fair<BR>"}, {21, "Spring fair<BR>"}},
                   {}},
        ExportCase{"NulBytesAreNotTheEndOfTheCalendar",
                   "nul-byte.ics",
                   BerlinClock,
                   3,
                   {{7, "Backup<BR>"}},
                   {}},
        ExportCase{"HalfHourZoneOnItsOwnClock",
                   "half-hour-zone.ics",
                   KolkataClock,
                   3,
                   {{15, "09:30 Sync with Pune<BR>"}, {22, "09:30 Sync with Pune<BR>"}},
                   {}},
        ExportCase{"HalfHourZoneAcrossTheMonthsEnd",
                   "half-hour-zone.ics",
                   KolkataClock,
                   4,
                   {{1, "01:30 Release<BR>"}},
                   {}},
        ExportCase{"HalfHourZoneOnAnotherClock",
                   "half-hour-zone.ics",
                   BerlinClock,
                   3,
                   {{15, "05:00 Sync with Pune<BR>"},
                    {22, "05:00 Sync with Pune<BR>"},
                    {31, "22:00 Release<BR>"}},
                   {}},
        ExportCase{"ClocksChangingAtMidnight",
                   "midnight-change.ics",
                   HavanaClock,
                   3,
                   {{13, "00:15 Night bus<BR>23:00 Late dinner<BR>"},
                    {14, "Late dinner<BR>01:15 Night bus<BR>"},
                    {15, "00:15 Night bus<BR>"}},
                   {}},
        ExportCase{"AChangedInstanceIsOneInstanceWhateverRuleItCarries",
                   "override-with-own-rule.ics",
                   BerlinClock,
                   3,
                   {{1, "17:00 Piano lesson<BR>"},
                    {4, "19:00 Choir (moved to Thursday)<BR>"},
                    {10, "18:00 Piano lesson (Wednesday)<BR>"},
                    {15, "17:00 Piano lesson<BR>"},
                    {22, "17:00 Piano lesson<BR>"}},
                   {}},
        ExportCase{"ASeriesThatEndedStaysEndedThoughItsChangeCarriesTheRule",
                   "override-with-own-rule.ics",
                   BerlinClock,
                   4,
                   {},
                   {}},
        ExportCase{"WeekNumbersAroundNewYearAsWeekOneHoldsTheFirstThursday",
                   "week-numbers.ics",
                   BerlinClock,
                   1,
                   {{1, "Last week<BR>"},
                    {3, "Sunday week<BR>"},
                    {4, "First week<BR>"},
                    {7, "First week<BR>"}},
                   {}},
        ExportCase{"TheLastWeekNumberOfTheYear",
                   "week-numbers.ics",
                   BerlinClock,
                   12,
                   {{27, "Last week<BR>"}, {31, "Last week<BR>"}},
                   {}},
        ExportCase{"ATimeTheClockShowsTwiceIsItsFirst",
                   "repeated-hour.ics",
                   UtcClock,
                   10,
                   {{30, "00:30 Night backup<BR>"}, {31, "00:30 Night backup<BR>"}},
                   {}},
        ExportCase{"AfterTheClocksWentBack",
                   "repeated-hour.ics",
                   UtcClock,
                   11,
                   {{1, "01:30 Night backup<BR>"}},
                   {}},
        ExportCase{"ATimeTheClockSkipsIsReadWithTheOffsetBefore",
                   "repeated-hour.ics",
                   UtcClock,
                   3,
                   {{28, "01:30 In the skipped hour<BR>"}},
                   {}},
        ExportCase{"DaysAndWeeksOfADurationKeepTheWallClockAcrossAChange",
                   "nominal-duration.ics",
                   BerlinClock,
                   3,
                   {{21, "00:00 Deep clean<BR>"},
                    {22, "00:00 Holiday week<BR>"},
                    {23, "Holiday week<BR>"},
                    {24, "Holiday week<BR>"},
                    {25, "Holiday week<BR>"},
                    {26, "Holiday week<BR>"},
                    {27, "Holiday week<BR>"},
                    {28, "Holiday week<BR>00:00 Deep clean<BR>00:00 Twenty-four hours<BR>"},
                    {29, "Twenty-four hours<BR>"}},
                   {}},
        ExportCase{"AZoneNamedWithAnEscapedComma",
                   "escaped-zone-name.ics",
                   BerlinClock,
                   3,
                   {{10, "15:00 Ottawa call<BR>"}, {17, "14:00 Ottawa call<BR>"}},
                   {}},
        ExportCase{"ATimeNamesTheWholeDayInstanceOfItsDate",
                   "timed-recurrence-id-on-dates.ics",
                   BerlinClock,
                   3,
                   {{2, "Recycling<BR>"},
                    {10, "Recycling (Wednesday)<BR>"},
                    {17, "Recycling (late)<BR>"},
                    {23, "Recycling<BR>"}},
                   {}},
        ExportCase{"EventsWithoutAUidAmongOthersWithOne",
                   "without-uid.ics",
                   BerlinClock,
                   3,
                   {{4, "Haircut<BR>"}, {5, "Market<BR>"}, {6, "Vet<BR>"}, {7, "Flea market<BR>"}},
                   {}},
        ExportCase{"StepsOfHoursMinutesAndSecondsCountedFromLongAgo",
                   "sub-daily-steps.ics",
                   UtcClock,
                   3,
                   {{1, "00:00 Sensor<BR>04:30 Pump<BR>05:07 Relay<BR>06:00 Sensor<BR>09:30 "
                        "Pump<BR>12:00 Sensor<BR>12:07 Relay<BR>13:03 Check<BR>14:30 Pump<BR>18:00 "
                        "Sensor<BR>19:07 Relay<BR>19:30 Pump<BR>"},
                    {2, "00:30 Pump<BR>05:30 Pump<BR>09:00 Check<BR>09:07 Check<BR>10:30 "
                        "Pump<BR>15:30 Pump<BR>20:30 Pump<BR>"}},
                   {}},
        ExportCase{"AStartTheRuleDoesNotGiveIsTheFirstOfItsCount",
                   "start-outside-rule.ics",
                   BerlinClock,
                   3,
                   {{2, "18:00 Course<BR>"}, {5, "18:00 Course<BR>"}, {12, "18:00 Course<BR>"}},
                   {}},
        ExportCase{"DatesAndTimesMixedInOneEventByTheirDates",
                   "mixed-value-types.ics",
                   BerlinClock,
                   3,
                   {{2, "19:00 Evening class<BR>"},
                    {8, "Inspection<BR>"},
                    {9, "19:00 Evening class<BR>"},
                    {11, "Inspection<BR>"},
                    {23, "19:00 Evening class<BR>"},
                    {25, "19:00 Evening class<BR>"}},
                   {}},
        ExportCase{"AZoneRuleNoDayMeetsLeavesItsOnsetAlone",
                   "zone-rule-never-met.ics",
                   BerlinClock,
                   3,
                   {{10, "15:00 Harbour tour<BR>"}},
                   {}},
        ExportCase{"OutlookWithWindowsZoneNames",
                   "outlook-export.ics",
                   BerlinClock,
                   3,
                   {{29, "Konferenz<BR>"},
                    {30, "Konferenz<BR>10:30 Budgetrunde<BR>"},
                    {31, "Konferenz<BR>"}},
                   {}}),
    [](const testing::TestParamInfo<ExportCase>& param) { return param.param.Name; });

// Gives the path both for reading a fixture and for the message expected about it; the two must be
// the same string, as messages repeat the path they were given.
std::string FixtureFile(const std::string& name) {
    return std::string(DAYVANE_TEST_DATA "/calendars/") + name;
}

// What hostile or merely huge calendars cost: bounded, and said.
class HostileCalendar : public testing::Test {
    // With UTC as the clock, times written with a Z are shown as they stand and no day has a
    // skipped or repeated hour, which leaves the limits as the one thing these tests depend on.
    LocalZone zone_{"UTC0"};
};

// One event a second would be 86,400 a day. Each of the 31 days has to come out filled exactly to
// the limit, so a busy first day must not use up the share of the later ones.
TEST_F(HostileCalendar, EverySecondFromYearsBackKeepsADaysShareAndSaysSo) {
    MonthEvents events;
    ReadCalendar(FixtureFile("secondly.ics"), 2027, 3, events);
    for (int day = 1; day <= 31; ++day) {
        // An ASSERT, not an EXPECT: the next line calls front(), which is undefined on an empty
        // day.
        ASSERT_EQ(events.Days[static_cast<std::size_t>(day)].size(), MaxEventsPerDay) << day;
        EXPECT_EQ(events.Days[static_cast<std::size_t>(day)].front().Summary, "Tick");
    }
    // "00:00 Tick<BR>" is 14 characters. The fifteenth, a 0, shows that a second line follows and
    // that it too starts with a time before ten o'clock.
    EXPECT_EQ(DayText(events.Days[1]).substr(0, 15), "00:00 Tick<BR>0");
    // All 31 days overflow, yet one message covers the calendar. The number is spelled out in the
    // text, so a change to MaxEventsPerDay has to be made here as well.
    const std::vector<std::string> said = {"The calendar " + FixtureFile("secondly.ics") +
                                           " has more than 200 events on a day; 200 of them "
                                           "are shown"};
    EXPECT_EQ(events.Problems, said);
}

// A rule that would take more steps than any real one to reach the month (every hour since
// 1900, counted) shows its first day and is said; one that ended years ago shows nothing.
TEST_F(HostileCalendar, ARuleFollowedFromLongAgoIsNotWalkedForEver) {
    MonthEvents events;
    ReadCalendar(FixtureFile("walked-from-long-ago.ics"), 2027, 3, events);
    // The first day that is kept lies long before 2027, so nothing of it falls in the month asked
    // for.
    EXPECT_EQ(DayTexts(events), (std::map<int, std::string>{}));
    // The message counts 1 event, so the rule that had ended before the month must not be reported
    // along with the one given up on.
    const std::vector<std::string> said = {"The calendar " +
                                           FixtureFile("walked-from-long-ago.ics") +
                                           " has 1 event repeating too often to follow; its "
                                           "first day is shown"};
    EXPECT_EQ(events.Problems, said);
}

// Rules by the second or minute on days that come once a year, or never: found by their days,
// not by walking every second between (libical takes a minute or more for each).
TEST_F(HostileCalendar, RareDaysOfARuleBySecondsAreFoundByTheirDays) {
    // Both rules are legal. The first has seconds only in February, the second asks for 31 April,
    // a date no year has, so its search must end without finding a day.
    const std::string text =
        Calendar(Event("february", "DTSTART:20200201T000000Z\nRRULE:FREQ=SECONDLY;BYMONTH=2\n"
                                   "SUMMARY:February\n") +
                 Event("never", "DTSTART:20200101T000000Z\n"
                                "RRULE:FREQ=MINUTELY;BYMONTH=4;BYMONTHDAY=31\nSUMMARY:Never\n"));
    // March is the costly month to ask for, since neither rule has a day in it. From 1 February
    // 2020 to 1 March 2027 are 2,585 days, or some 223 million seconds to step through one by one.
    MonthEvents march;
    AddMonthEvents(text, "rare.ics", 2027, 3, march);
    EXPECT_EQ(DayTexts(march), (std::map<int, std::string>{}));
    // Finding nothing is the right answer here and not a failure: unlike the hourly rule in the
    // test before, these rules must not be reported as repeating too often to follow.
    EXPECT_TRUE(march.Problems.empty()) << march.Problems.front();
    // A fresh MonthEvents, because AddMonthEvents adds to the one it is given, and problems from
    // both readings would otherwise be mixed.
    MonthEvents february;
    AddMonthEvents(text, "rare.ics", 2027, 2, february);
    for (int day = 1; day <= 28; ++day)
        EXPECT_EQ(february.Days[static_cast<std::size_t>(day)].size(), MaxEventsPerDay) << day;
    // 2027 is not a leap year, so the slot for the 29th must stay empty even though the rule
    // covers all of February.
    EXPECT_TRUE(february.Days[29].empty());
    // Stops the test before front() if the list is empty. One message is expected for 28 overfull
    // days, and none for the rule without a day.
    ASSERT_EQ(february.Problems.size(), 1u);
    EXPECT_EQ(february.Problems.front(),
              "The calendar rare.ics has more than 200 events on a day; 200 of them are shown");
}

// None of the parts is ever closed. A reader that called itself for each level could run out of
// stack at this depth and take the whole program down, so the calendar has to be refused with a
// message.
TEST_F(HostileCalendar, NestingDeeperThanAnyCalendarIsLeftOutAndSaid) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int n = 0; n < 300000; ++n)
        text += "BEGIN:VEVENT\r\n";
    MonthEvents events;
    AddMonthEvents(text, "deep.ics", 2027, 3, events);
    // The depth counts the enclosing VCALENDAR: 300,000 events inside it make 300,001. It is also
    // the only message; the missing END lines are not reported on top of it.
    const std::vector<std::string> said = {
        "The calendar deep.ics nests its parts 300001 deep, more than any calendar does, and is "
        "left out"};
    EXPECT_EQ(events.Problems, said);
}

TEST_F(HostileCalendar, AHugeLineIsCutAndTheEventKept) {
    // A summary of 20 MiB followed by a description of 10 MiB. The second comes after the text
    // that is shown, so the event must survive a huge property it has no use for as well as one it
    // shows.
    const std::string text = Calendar(
        Event("long", "DTSTART;VALUE=DATE:20270309\nSUMMARY:" + std::string(20 * 1024 * 1024, 'x') +
                          "\nDESCRIPTION:" + std::string(10 * 1024 * 1024, 'y') + "\n"));
    MonthEvents events;
    AddMonthEvents(text, "long.ics", 2027, 3, events);
    ASSERT_EQ(events.Days[9].size(), 1u);
    // Each x is one byte, so the size in bytes equals the number of characters here. With
    // characters of several bytes the two would differ.
    EXPECT_EQ(events.Days[9].front().Summary.size(), MaxDayCharacters);
    // Cutting a long line is not reported, in contrast to leaving out events or a whole calendar.
    EXPECT_TRUE(events.Problems.empty());
}

// One level of regular .ics files: a folder named like one, a link to a folder and what a sync
// tool has under way are passed over.
TEST(Calendars, AFolderIsReadOneLevelDeep) {
    // The fixtures hold an event with a time of day, so the clock has to be fixed for its line to
    // be the same on any machine.
    const LocalZone zone("UTC0");
    TempFolder folder;
    // The fixture folder is copied first, because links are added to it below and the shared test
    // data must stay as it is.
    std::filesystem::copy(FixtureFile("vdir"), folder.Path() / "vdir",
                          std::filesystem::copy_options::recursive);
    // A relative target is resolved from the folder the link lies in, so "." makes loop.ics lead
    // back to vdir itself. A reader that followed it could go round without end.
    std::filesystem::create_directory_symlink(".", folder.Path() / "vdir" / "loop.ics");
    // Leads to the folder above, which holds vdir again: a second way into a loop, this time by an
    // absolute path.
    std::filesystem::create_directory_symlink(folder.Path(), folder.Path() / "vdir" / "up.ics");
    // A link to a file, unlike the two before it. Its target is also relative to vdir, where the
    // copy has put a file of that name.
    std::filesystem::create_symlink("a1b2c3d4-0001.ics", folder.Path() / "vdir" / "again.ics");
    MonthEvents events;
    ReadCalendar((folder.Path() / "vdir").string(), 2027, 3, events);
    // The whole-day lines come before the one with a time, whichever file each was read from, as
    // the day is put in order over the folder as a whole.
    EXPECT_EQ(DayTexts(events),
              (std::map<int, std::string>{{5, "Plumber<BR>Plumber<BR>14:00 Dentist<BR>"}}));
    EXPECT_TRUE(events.Problems.empty()) << events.Problems.front();
}

// A day's events as its lines: whole lines within the bound, then how many were left out.
TEST(Calendars, AFolderAndAFileTogetherAndABrokenOneAmongThem) {
    // All the events here are whole days given by date, so the result does not depend on the local
    // zone and none is set.
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "vdir");
    WriteBytes(folder.Path() / "vdir" / "a.ics",
               Calendar(Event("a", "DTSTART;VALUE=DATE:20270305\nSUMMARY:From the folder\n")));
    // What a sync tool may leave while it writes: a hidden name that does not end in .ics. Its
    // content is no calendar, so reading it would add a problem to the list checked at the end.
    WriteBytes(folder.Path() / "vdir" / ".b.ics.tmp", "half");
    // This one does end in .ics, so the leading dot is all that tells it apart from a calendar to
    // be read.
    WriteBytes(folder.Path() / "vdir" / ".c.ics", "BEGIN:VCALENDAR\nunfinished");
    // One good event and one whose start is not a date. The bad one must cost neither the other
    // event nor the rest of the reading; it is counted and said.
    WriteBytes(
        folder.Path() / "file.ics",
        Calendar(Event("f", "DTSTART;VALUE=DATE:20270305\nSUMMARY:From the file\n") +
                 "BEGIN:VEVENT\nUID:broken\nDTSTART:not a date\nSUMMARY:Broken\nEND:VEVENT\n"));
    // The name is that of a calendar but the content is not, which must give a message of its own
    // and not pass for a calendar without events.
    WriteBytes(folder.Path() / "notes.ics", "these are not events");

    MonthEvents events;
    // All four go into the same MonthEvents, and the order matters to both checks below: the
    // folder's line comes before the file's, and the problems follow the order of reading. The
    // missing file is last, after the others have shown that a bad calendar does not stop the ones
    // after it.
    for (const char* name : {"vdir", "file.ics", "notes.ics", "missing.ics"})
        ReadCalendar((folder.Path() / name).string(), 2027, 3, events);

    EXPECT_EQ(DayText(events.Days[5]), "From the folder<BR>From the file<BR>");
    // Three messages for four sources: the folder has none, which also proves that its two dot
    // files were passed over in silence. The end of the last message is the system's own text for
    // a missing file.
    const std::vector<std::string> expected = {
        "The calendar " + folder.File("file.ics") +
            " has 1 event that could not be read; the others are shown",
        "The calendar " + folder.File("notes.ics") + " is not an iCalendar file",
        "The calendar " + folder.File("missing.ics") +
            " cannot be read: No such file or directory"};
    EXPECT_EQ(events.Problems, expected);
}

} // namespace
} // namespace dayvane::wallpaper::events
