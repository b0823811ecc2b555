// A month with events on ten days shows ten marks on the picture, each beneath its day's number
// and no other: read from the image the companion draws with the marks and without them, at the
// sizes screens have.
#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "calendar/progress_bar.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/page_pixels.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;
using calendar::Month;

// Events on ten days of March 2027 in the shapes calendars hold them: whole days, times, two
// days long, a weekly series less an excluded instance, on Sundays and on today too.
constexpr const char* Events = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\n"
                               "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART:20270301T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
                               "EXDATE:20270308T090000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART:20270303T140000Z\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:c\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20270307\r\nSUMMARY:Hike\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:d\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20270310\r\nDTEND;VALUE=DATE:20270312\r\n"
                               "SUMMARY:Fair\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART:20270318T180000Z\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:f\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20270328\r\nSUMMARY:Marathon\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:g\r\nDTSTAMP:20270101T000000Z\r\n"
                               "DTSTART:20270331T220000Z\r\nSUMMARY:Late call\r\nEND:VEVENT\r\n"
                               "END:VCALENDAR\r\n";
// The weekly series gives 1, 8, 15 and 22, less the excluded 8th, which still counts towards
// COUNT=4, so there is no 29th. The fair gives 10 and 11, because DTEND is the first day after it.
// The single events add 3, 7, 18, 28 and 31.
const std::set<int> EventDays = {1, 3, 7, 10, 11, 15, 18, 22, 28, 31};

// Width and height are in CSS pixels; the picture has Scale times as many each way.
struct MarksCase {
    int Width;
    int Height;
    int Scale;
};

void PrintTo(const MarksCase& c, std::ostream* out) {
    *out << c.Width << "x" << c.Height << " at " << c.Scale << "x";
}

// The picture of March 2027 over black on one screen, today the 15th, with the marks or without.
QImage Picture(const MarksCase& screen, bool marks) {
    CompanionSession session;
    // The times are in UTC: the call at 22:00 on the 31st would fall on 1 April in a zone two
    // hours or more to the east.
    session.Set("TZ", "UTC");
    session.UseScreen(screen.Width, screen.Height, screen.Scale);
    WriteBytes(session.Path() / "events.ics", Events);
    calendar::GenerateInputs inputs;
    inputs.Settings.DestinationText = (session.Path() / "page.html").string();
    inputs.Settings.YearText = "2027";
    inputs.Settings.MonthIndex = Month::March;
    inputs.Dates = {platform::ShortDateOrder::YearMonthDay, '/'};
    calendar::ProgressRange bar;
    // The page and the serialized inputs come from the same settings, so the companion is given
    // exactly what the page was written with.
    calendar::Generate(inputs.Settings, inputs.Messages,
                       {bar, [](const auto&, const auto&) {}, {inputs.Dates, 2027}});
    WriteBytes(session.Path() / "inputs", calendar::Serialize(inputs));
    fs::create_directories(session.Path() / "config" / "dayvane");
    // Marks is the one setting that differs between the two pictures, so a pixel that differs is
    // owed to the marks. The numbered keys and the closing size are the form in which QSettings
    // stores an array.
    WriteBytes(session.Path() / "config" / "dayvane" / "background.conf",
               std::string("[General]\nShowToday=true\nReadableText=false\nMarks=") +
                   (marks ? "true" : "false") + "\n[Calendars]\n1\\Path=" +
                   (session.Path() / "events.ics").string() + "\n1\\Shown=true\nsize=1\n");
    const fs::path image = session.Path() / "picture.png";
    const CompanionRun run =
        session.Run({"--output", Text(image), "--today", "2027-03-15", "--inputs",
                     Text(session.Path() / "inputs"), Text(session.Path() / "page.html")});
    // ASSERT cannot be used in a function that returns a value. A failed run goes on to an image
    // that is null, which the size checks of the test then stop.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // This format has no alpha of its own, so comparing pixels compares colours alone.
    return QImage(Text(image)).convertToFormat(QImage::Format_RGB32);
}

class DayMarks : public testing::TestWithParam<MarksCase> {};

// Works from the difference of two pictures instead of looking for marks: first every changed
// pixel is given to a day or to none, then the changed pixels in each expected box are checked for
// colour. A mark that is missing, misplaced or on a day too many shows up in the first part.
TEST_P(DayMarks, OneBeneathEachDayWithEventsAndNoneElsewhere) {
    const MarksCase& screen = GetParam();
    const QImage marked = Picture(screen, true), bare = Picture(screen, false);
    // In device pixels: 1920 x 1080 at 2 must give 3840 x 2160. The loops below read both pictures
    // by the same coordinates, so a wrong size has to end the test here.
    ASSERT_EQ(marked.size(), QSize(screen.Width, screen.Height) * screen.Scale);
    ASSERT_EQ(bare.size(), marked.size());
    // Each pixel the marks changed, given to the day whose number's box holds it.
    std::map<int, int> changed;
    int elsewhere = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixel(x, y) == bare.pixel(x, y))
                continue;
            // 0 stands for no day, and the search ends at the first box that holds the pixel.
            int owner = 0;
            for (int day = 1; day <= 31 && owner == 0; ++day) {
                if (DayBox(Month::March, 2027, day, screen.Scale, {screen.Width, screen.Height})
                        .contains(x, y))
                    owner = day;
            }
            // A day enters the map, starting from zero, only when it owns a changed pixel, so the
            // keys are the days with a mark.
            ++(owner != 0 ? changed[owner] : elsewhere);
        }
    }
    std::set<int> days;
    for (const auto& [day, pixels] : changed) {
        // An area grows with the square of the scale: 30 pixels at 1x, 120 at 2x.
        EXPECT_GE(pixels, 30 * screen.Scale * screen.Scale) << "the mark of " << day;
        days.insert(day);
    }
    EXPECT_EQ(days, EventDays);
    EXPECT_EQ(elsewhere, 0);
    // Each mark in its day's colour: today's blue, Sunday's red, the other days' lime.
    for (const int day : EventDays) {
        const QRect box =
            DayBox(Month::March, 2027, day, screen.Scale, {screen.Width, screen.Height});
        // 1 March 2027 is a Monday, so the Sundays are the multiples of 7, here 7 and 28. Today is
        // tested first, as its colour goes before the weekday's.
        const QRgb colour = day == 15 ? Blue : day % 7 == 0 ? Red : Lime;
        // Both copies start at the box's corner, so the same x and y mean the same place in each.
        QImage only = marked.copy(box);
        const QImage without = bare.copy(box);
        int own = 0;
        for (int y = 0; y < only.height(); ++y) {
            for (int x = 0; x < only.width(); ++x) {
                // The day's number is in both pictures and often in the same colour; asking for a
                // change as well keeps it out of the count.
                if (only.pixel(x, y) != without.pixel(x, y) &&
                    PixelsNear(only, QRect(x, y, 1, 1), colour) == 1)
                    ++own;
            }
        }
        // Fewer than the 30 changed pixels asked for above, since a pixel blended at an edge
        // changes without coming near the full colour.
        EXPECT_GE(own, 20 * screen.Scale * screen.Scale) << "the mark of " << day;
    }
}

// The last two cases draw equally many pixels, but at 2x the day boxes and the least size of a
// mark grow with the scale.
INSTANTIATE_TEST_SUITE_P(Screens, DayMarks,
                         testing::Values(MarksCase{1920, 1080, 1}, MarksCase{3840, 2160, 1},
                                         MarksCase{1920, 1080, 2}),
                         [](const testing::TestParamInfo<MarksCase>& param) {
                             // Gives names such as 1920x1080At2x, with letters and digits only, as
                             // GoogleTest requires.
                             return std::to_string(param.param.Width) + "x" +
                                    std::to_string(param.param.Height) + "At" +
                                    std::to_string(param.param.Scale) + "x";
                         });

} // namespace
} // namespace dayvane::test
