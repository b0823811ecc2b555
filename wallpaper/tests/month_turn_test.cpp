// The background follows the calendar: a page set with what it was written with is shown for
// each day's own month, written again in the companion's folder, the user's page untouched; and
// today's message shows on the picture as it shows under the pointer.
#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "calendar/progress_bar.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/hung_share.h"
#include "wallpaper/tests/page_pixels.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace dayvane::test {
namespace {

using calendar::Month;
namespace fs = std::filesystem;

// What the window hands over for a page of `month` `year` at the top left for 1024 x 768.
calendar::GenerateInputs InputsFor(Month month, int year, const std::string& destination) {
    calendar::GenerateInputs inputs;
    inputs.Settings.DestinationText = destination;
    inputs.Settings.YearText = std::to_string(year);
    inputs.Settings.MonthIndex = month;
    inputs.Dates = {platform::ShortDateOrder::YearMonthDay, '/'};
    return inputs;
}

void Write(const calendar::GenerateInputs& inputs) {
    calendar::ProgressRange bar;
    calendar::Generate(inputs.Settings, inputs.Messages,
                       {bar, [](const auto&, const auto&) {}, {inputs.Dates, 2026}});
}

// The page drawn for `today` by --output, which renders a page as it stands.
QImage Rendered(const CompanionSession& session, const std::string& page, const char* today) {
    const QString image = Text(session.Path() / "expected.png");
    const CompanionRun run = session.Run(
        {"--output", image, "--size", "1024x768", "--today", today, QString::fromStdString(page)});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QImage(image);
}

// A KDE session whose tool does nothing, with a page of `month` `year` written and what it was
// written with handed over in a file.
struct PageSession {
    PageSession(Month month, int year)
        : Inputs(InputsFor(month, year, Session.Path() / "mine.html")) {
        Session.Set("XDG_CURRENT_DESKTOP", "KDE");
        Session.AddTool("plasma-apply-wallpaperimage");
    }

    // Writes the page, and its inputs where the companion is given them.
    void Write() const {
        test::Write(Inputs);
        WriteBytes(Session.Path() / "inputs", calendar::Serialize(Inputs));
    }
    QString InputsFile() const { return Text(Session.Path() / "inputs"); }
    // Writes the page and sets it with its inputs, as if today were `today`.
    CompanionRun SetOn(const char* today) const {
        Write();
        return Session.Run(
            {"--inputs", InputsFile(), "--size", "1024x768", "--today", today, Page()});
    }
    QString Page() const { return QString::fromStdString(Inputs.Settings.DestinationText); }

    CompanionSession Session;
    calendar::GenerateInputs Inputs;
};

struct TurnCase {
    const char* Name;
    Month PageMonth;
    int PageYear;
    const char* Today;
    Month ShownMonth;
    int ShownYear;
    int Day;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.Name;
}

class MonthTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(MonthTurn, ShowsTodaysMonthWrittenAsThePageWasAndLeavesThePageAlone) {
    const TurnCase& c = GetParam();
    PageSession given(c.PageMonth, c.PageYear);
    given.Write();
    const CompanionSession& session = given.Session;
    const std::string page = given.Inputs.Settings.DestinationText;
    const std::string pageBefore = ReadBytes(page);

    const CompanionRun run = session.Run(
        {"--inputs", given.InputsFile(), "--size", "1024x768", "--today", c.Today, given.Page()});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const wallpaper::state::State state = *wallpaper::state::ReadState(session.StateFile());
    EXPECT_TRUE(state.FollowsMonth);
    EXPECT_EQ(state.Page, page);
    EXPECT_EQ(ReadBytes(page), pageBefore);
    const QImage shown(QString::fromStdString(state.Image));
    calendar::GenerateInputs expected =
        InputsFor(c.ShownMonth, c.ShownYear, session.Path() / "expected.html");
    Write(expected);
    EXPECT_EQ(shown, Rendered(session, expected.Settings.DestinationText, c.Today));
    EXPECT_GT(PixelsNear(shown, DayBox(c.ShownMonth, c.ShownYear, c.Day), Blue), 20);
    EXPECT_GT(PixelsNear(shown, TitleBox(), Red), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, MonthTurn,
    testing::Values(
        TurnCase{"LastDayOfAMonth", Month::January, 2027, "2027-01-31", Month::January, 2027, 31},
        TurnCase{"FirstOfTheNext", Month::January, 2027, "2027-02-01", Month::February, 2027, 1},
        TurnCase{"NewYearsEve", Month::December, 2026, "2026-12-31", Month::December, 2026, 31},
        TurnCase{"NewYearsDay", Month::December, 2026, "2027-01-01", Month::January, 2027, 1},
        TurnCase{"LeapYearsTwentyEighth", Month::February, 2028, "2028-02-28", Month::February,
                 2028, 28},
        TurnCase{"LeapDay", Month::January, 2028, "2028-02-29", Month::February, 2028, 29},
        TurnCase{"SameMonthAYearLater", Month::March, 2026, "2027-03-15", Month::March, 2027, 15}),
    [](const testing::TestParamInfo<TurnCase>& param) { return param.param.Name; });

// The day messages are the user's own notes: the month's page and the images that show them are
// readable by the user alone, as the kept inputs are, those of an earlier version included.
TEST(MonthTurn, EverythingTheCompanionWritesIsTheUsersAlone) {
    PageSession given(Month::January, 2027);
    given.Write();
    const CompanionSession& session = given.Session;
    fs::create_directories(session.ImageFolder());
    WriteBytes(session.ImageFolder() / "month.html", "an earlier month");
    fs::permissions(session.ImageFolder() / "month.html", fs::perms(0644));

    const CompanionRun run = session.Run({"--inputs", given.InputsFile(), "--size", "1024x768",
                                          "--today", "2027-02-01", given.Page()});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const fs::path image = wallpaper::state::ReadState(session.StateFile())->Image;
    for (const fs::path& file :
         {image, wallpaper::state::ThumbnailOf(image), session.ImageFolder() / "month.html",
          session.StateFile().parent_path() / "inputs", session.StateFile()}) {
        EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << file;
    }
}

// Kept inputs that cannot be read for a moment are said, and kept: the next refresh follows the
// month again.
TEST(MonthTurn, KeptInputsThatCannotBeReadAreKeptForTheNextRefresh) {
    PageSession given(Month::January, 2027);
    const CompanionSession& session = given.Session;
    ASSERT_EQ(given.SetOn("2027-01-31").ExitCode, 0);
    const fs::path kept = session.StateFile().parent_path() / "inputs";
    const std::string sound = ReadBytes(kept);
    WriteBytes(kept, "half a file");

    const CompanionRun refresh =
        session.Run({"--refresh", "--size", "1024x768", "--today", "2027-02-01"});

    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_TRUE(refresh.Output.contains("they are kept for the next refresh"))
        << refresh.Output.toStdString();
    EXPECT_EQ(ReadBytes(kept), "half a file");
    EXPECT_TRUE(wallpaper::state::ReadState(session.StateFile())->FollowsMonth);

    WriteBytes(kept, sound);
    const CompanionRun again =
        session.Run({"--refresh", "--size", "1024x768", "--today", "2027-02-01"});
    ASSERT_EQ(again.ExitCode, 0) << again.Errors.toStdString();
    const QImage shown(
        QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
    EXPECT_GT(PixelsNear(shown, DayBox(Month::February, 2027, 1), Blue), 20);
}

TEST(MonthTurn, ARefreshWritesTheNewMonthFromTheKeptInputs) {
    PageSession given(Month::January, 2027);
    const CompanionSession& session = given.Session;
    ASSERT_EQ(given.SetOn("2027-01-31").ExitCode, 0);
    fs::remove(session.Path() / "inputs"); // the companion keeps its own copy

    const CompanionRun refresh =
        session.Run({"--refresh", "--size", "1024x768", "--today", "2027-02-01"});

    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_TRUE(refresh.Output.contains("Writing the page for February 2027 ..."))
        << refresh.Output.toStdString();
    const QImage shown(
        QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
    EXPECT_GT(PixelsNear(shown, DayBox(Month::February, 2027, 1), Blue), 20);
    EXPECT_EQ(fs::status(session.Path() / "state" / "dayvane" / "inputs").permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

TEST(MonthTurn, APageSetWithoutItsInputsKeepsItsMonthAndSaysSo) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", "KDE");
    session.AddTool("plasma-apply-wallpaperimage");

    const CompanionRun run = session.Run(
        {"--today", "2027-02-01", QString::fromStdString(session.WritePage(Month::January, 2027))});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_FALSE(wallpaper::state::ReadState(session.StateFile())->FollowsMonth);
    EXPECT_TRUE(
        run.Output.contains("The page is not for the current month: no day is highlighted"));
}

// The settings the Dayvane Background window keeps: the calendars shown, the marks of the days
// with events left off (these pictures are compared with the page drawn with its messages alone;
// the marks have tests of their own).
void ShowCalendars(const CompanionSession& session, const std::vector<fs::path>& calendars) {
    fs::create_directories(session.Path() / "config" / "dayvane");
    std::string settings = "[General]\nShowToday=true\nMarks=false\n[Calendars]\n";
    for (std::size_t n = 1; n <= calendars.size(); ++n)
        settings += std::to_string(n) + "\\Path=" + calendars[n - 1].string() + "\n" +
                    std::to_string(n) + "\\Shown=true\n";
    WriteBytes(session.Path() / "config" / "dayvane" / "background.conf",
               settings + "size=" + std::to_string(calendars.size()) + "\n");
}

void ShowCalendar(const CompanionSession& session, const fs::path& calendar) {
    ShowCalendars(session, {calendar});
}

std::string Events(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

std::string Event(const std::string& uid, const std::string& summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270315\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\n";
}

// Today's events join today's message on the picture; an event added to the calendar is there
// at the next refresh, which the calendar's path unit starts.
TEST(CalendarEvents, ShowInTheMessagePanelAndFollowTheCalendar) {
    PageSession given(Month::March, 2027);
    given.Inputs.Messages.Append(15, "Typed<BR>");
    given.Write();
    const CompanionSession& session = given.Session;
    const fs::path events = session.Path() / "events.ics";
    WriteBytes(events, Events(Event("d", "Dentist & <b>hygienist</b>")));
    ShowCalendar(session, events);
    const auto expected = [&](const std::string& added) {
        calendar::GenerateInputs page = InputsFor(Month::March, 2027, session.Path() / "e.html");
        page.Messages.Append(15, "Typed<BR>" + added);
        Write(page);
        return Rendered(session, page.Settings.DestinationText, "2027-03-15");
    };
    const auto shown = [&] {
        return QImage(
            QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
    };

    const CompanionRun set = session.Run({"--inputs", given.InputsFile(), "--size", "1024x768",
                                          "--today", "2027-03-15", given.Page()});
    ASSERT_EQ(set.ExitCode, 0) << set.Errors.toStdString();
    const QImage first = shown();
    EXPECT_EQ(first, expected("Dentist &amp; &lt;b&gt;hygienist&lt;/b&gt;<BR>"));
    EXPECT_NE(first, expected(""));

    WriteBytes(events, Events(Event("d", "Dentist & <b>hygienist</b>") + Event("l", "Lunch")));
    const CompanionRun refresh =
        session.Run({"--refresh", "--size", "1024x768", "--today", "2027-03-15"});
    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_EQ(shown(), expected("Dentist &amp; &lt;b&gt;hygienist&lt;/b&gt;<BR>Lunch<BR>"));
}

// Calendars that cannot be read, whether missing or hostile, are each named with the reason; the
// others are shown and the background set all the same.
TEST(CalendarEvents, ACalendarThatCannotBeReadIsSaidAndTheOthersShown) {
    PageSession given(Month::March, 2027);
    given.Write();
    const CompanionSession& session = given.Session;
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int n = 0; n < 300000; ++n)
        deep += "BEGIN:VEVENT\r\n";
    WriteBytes(session.Path() / "deep.ics", deep);
    WriteBytes(session.Path() / "good.ics", Events(Event("g", "Dentist")));
    ShowCalendars(session, {session.Path() / "gone.ics", session.Path() / "deep.ics",
                            session.Path() / "good.ics"});
    const auto expected = [&](const std::string& added) {
        calendar::GenerateInputs page = InputsFor(Month::March, 2027, session.Path() / "e.html");
        page.Messages.Append(15, added);
        Write(page);
        return Rendered(session, page.Settings.DestinationText, "2027-03-15");
    };

    const CompanionRun run = session.Run({"--inputs", given.InputsFile(), "--size", "1024x768",
                                          "--today", "2027-03-15", given.Page()});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("The calendar " + Text(session.Path() / "gone.ics") +
                                    " cannot be read: No such file or directory"))
        << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("The calendar " + Text(session.Path() / "deep.ics") +
                                    " nests its parts 300001 deep, more than any calendar does, "
                                    "and is left out"))
        << run.Output.toStdString();
    EXPECT_EQ(
        QImage(QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image)),
        expected("Dentist<BR>"));
}

// A calendar on a file system that stops answering (a share whose host went away, which no
// signal frees a process from): each run sets the background within its time all the same, the
// other calendars shown and that one said, and none waits for a run before it.
TEST(CalendarEvents, OnAShareThatStopsAnsweringHoldNoRunUp) {
    const HungShare share;
    if (!share.Mounted())
        GTEST_SKIP() << "No file system that stops answering can be made here: " << share.Why();
    PageSession given(Month::March, 2027);
    given.Write();
    const CompanionSession& session = given.Session;
    const fs::path hung = share.Path() / "calendar.ics";
    WriteBytes(session.Path() / "good.ics", Events(Event("g", "Dentist")));
    ShowCalendars(session, {hung, session.Path() / "good.ics"});
    calendar::GenerateInputs page = InputsFor(Month::March, 2027, session.Path() / "e.html");
    page.Messages.Append(15, "Dentist<BR>");
    Write(page);
    const QImage expected = Rendered(session, page.Settings.DestinationText, "2027-03-15");

    for (const char* run : {"set", "refresh"}) {
        const CompanionRun done =
            run == std::string("set")
                ? session.Run({"--inputs", given.InputsFile(), "--size", "1024x768", "--today",
                               "2027-03-15", given.Page()})
                : session.Run({"--refresh", "--size", "1024x768", "--today", "2027-03-15"});

        ASSERT_EQ(done.ExitCode, 0) << run << ": " << done.Errors.toStdString();
        EXPECT_FALSE(done.Output.contains("Waiting for another run")) << run;
        EXPECT_TRUE(done.Output.contains("The calendar " + Text(hung) +
                                         " takes longer than 10 seconds to read, and is left out"))
            << run << ": " << done.Output.toStdString();
        EXPECT_EQ(
            QImage(QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image)),
            expected)
            << run;
    }
}

// A busy day on the picture: the message never runs off the screen, and a last line counts
// what was left out, with what the day's bound left out before.
struct BusyDayCase {
    const char* Name;
    int Events;
    int SummaryLength; // 0: "Meeting number N"
    const char* Size;
    bool Counted; // whether "+N more" ends the message
};

void PrintTo(const BusyDayCase& c, std::ostream* out) {
    *out << c.Name;
}

class BusyDay : public testing::TestWithParam<BusyDayCase> {};

TEST_P(BusyDay, TheMessageEndsInsideThePicture) {
    PageSession given(Month::March, 2027);
    given.Inputs.Messages.Append(15, "Typed<BR>");
    given.Write();
    const CompanionSession& session = given.Session;
    std::string events;
    for (int n = 0; n < GetParam().Events; ++n) {
        const std::string summary =
            GetParam().SummaryLength > 0
                ? std::string(static_cast<std::size_t>(GetParam().SummaryLength), 'w')
                : "Meeting number " + std::to_string(n);
        events += Event("e" + std::to_string(n), summary);
    }
    WriteBytes(session.Path() / "busy.ics", Events(events));
    ShowCalendar(session, session.Path() / "busy.ics");

    const CompanionRun run = session.Run({"--inputs", given.InputsFile(), "--size", GetParam().Size,
                                          "--today", "2027-03-15", given.Page()});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QImage image(
        QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
    ASSERT_FALSE(image.isNull());
    // No line crosses an edge: the bottom row and the right column hold no pixel of the message's
    // blue, only the page's background and the panel under the message.
    const auto blue = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qBlue(pixel) - std::max(qRed(pixel), qGreen(pixel)) > 48;
    };
    for (int x = 0; x < image.width(); ++x)
        ASSERT_FALSE(blue(x, image.height() - 1)) << x;
    for (int y = 0; y < image.height(); ++y)
        ASSERT_FALSE(blue(image.width() - 1, y)) << y;
    static const QRegularExpression said(R"(Today's message is longer than the screen: it ends )"
                                         R"(with "\+(\d+) more")");
    const QRegularExpressionMatch counted = said.match(run.Output);
    EXPECT_EQ(counted.hasMatch(), GetParam().Counted) << run.Output.toStdString();
    if (counted.hasMatch()) {
        EXPECT_GT(counted.captured(1).toInt(), 0);
        EXPECT_LE(counted.captured(1).toInt(), GetParam().Events);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Days, BusyDay,
    testing::Values(BusyDayCase{"NoEventsAtLaptopSize", 0, 0, "1366x768", false},
                    BusyDayCase{"FifteenAtLaptopSize", 15, 0, "1366x768", false},
                    BusyDayCase{"FortyAtLaptopSize", 40, 0, "1366x768", true},
                    BusyDayCase{"FortyAtFullHd", 40, 0, "1920x1080", true},
                    BusyDayCase{"TwoHundredAtLaptopSize", 200, 0, "1366x768", true},
                    BusyDayCase{"TwoHundredAtFullHd", 200, 0, "1920x1080", true},
                    BusyDayCase{"OneVeryLongWordAtLaptopSize", 1, 10000, "1366x768", true}),
    [](const testing::TestParamInfo<BusyDayCase>& param) { return param.param.Name; });

// Today's message on the picture: the page's own panel, as resting on today shows it; a day
// without one leaves the page as it loads.
TEST(TodaysMessage, ShowsInThePanelOnlyOnItsDay) {
    CompanionSession session;
    calendar::GenerateInputs withMessage =
        InputsFor(Month::February, 2015, session.Path() / "message.html");
    withMessage.Messages.Append(14, "Dentist at 10<BR>");
    Write(withMessage);
    const calendar::GenerateInputs without =
        InputsFor(Month::February, 2015, session.Path() / "plain.html");
    Write(without);
    // The panel: top 5%, left 55%, 40% wide, at the top left for 1024 x 768.
    const QRect panel(563, 38, 409, 60);

    const QImage onItsDay = Rendered(session, withMessage.Settings.DestinationText, "2015-02-14");
    const QImage plainOnThatDay = Rendered(session, without.Settings.DestinationText, "2015-02-14");
    const QImage dayWithout = Rendered(session, withMessage.Settings.DestinationText, "2015-02-13");
    const QImage plainDayWithout =
        Rendered(session, without.Settings.DestinationText, "2015-02-13");

    EXPECT_NE(onItsDay.copy(panel), plainOnThatDay.copy(panel));
    EXPECT_GT(PixelsNear(onItsDay, panel, Blue), 100);
    // The calendar beside the panel is the same.
    EXPECT_EQ(onItsDay.copy(0, 100, 540, 668), plainOnThatDay.copy(0, 100, 540, 668));
    EXPECT_EQ(dayWithout, plainDayWithout);
}

// --output draws what a set would put on the first screen, events and all; --page-only draws the
// page alone, as a browser shows it.
TEST(Output, IsWhatASetShowsOnTheFirstScreen) {
    PageSession given(Month::March, 2027);
    given.Inputs.Messages.Append(15, "Typed<BR>");
    given.Write();
    const CompanionSession& session = given.Session;
    WriteBytes(session.Path() / "events.ics", Events(Event("a", "Dentist")));
    ShowCalendar(session, session.Path() / "events.ics");
    const QStringList page = {"--inputs", given.InputsFile(), "--size",    "1024x768",
                              "--today",  "2027-03-15",       given.Page()};

    ASSERT_EQ(session.Run(page).ExitCode, 0);
    const QImage set(
        QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
    const std::vector<fs::path> kept = session.Images();
    const std::string monthPage = ReadBytes(session.ImageFolder() / "month.html");
    const QString output = Text(session.Path() / "out.png");
    const CompanionRun drawn = session.Run(QStringList{"--output", output} + page);
    const QString alone = Text(session.Path() / "alone.png");
    const CompanionRun pageOnly = session.Run(QStringList{"--output", alone, "--page-only"} + page);

    ASSERT_EQ(drawn.ExitCode, 0) << drawn.Errors.toStdString();
    ASSERT_EQ(pageOnly.ExitCode, 0) << pageOnly.Errors.toStdString();
    EXPECT_EQ(QImage(output).convertToFormat(QImage::Format_RGB32),
              set.convertToFormat(QImage::Format_RGB32));
    // Alone, the page is drawn as it draws itself: no panel, every pixel the page's black or a
    // text's colour drawn part way over it.
    const QImage plain = QImage(alone).convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(plain, set.convertToFormat(QImage::Format_RGB32));
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = plain.pixel(x, y);
            const int most = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            ASSERT_TRUE(std::ranges::any_of(
                std::vector<QRgb>{Red, Lime, Blue},
                [&](QRgb text) {
                    return std::abs(qRed(pixel) - qRed(text) * most / 255) +
                               std::abs(qGreen(pixel) - qGreen(text) * most / 255) +
                               std::abs(qBlue(pixel) - qBlue(text) * most / 255) <=
                           6;
                }))
                << x << "," << y;
        }
    }
    // The month's page of the image is its own: the set's stays as the set wrote it.
    EXPECT_EQ(session.Images(), kept);
    EXPECT_EQ(ReadBytes(session.ImageFolder() / "month.html"), monthPage);
}

} // namespace
} // namespace dayvane::test
