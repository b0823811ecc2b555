// dayvane-wallpaper PAGE, --refresh and --stop against each desktop's tool: the real gsettings
// and xfconf where they run headless, stand-ins that note their calls for the rest.
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/page_pixels.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <unistd.h>

namespace dayvane::test {
namespace {

using calendar::Month;
namespace fs = std::filesystem;
using namespace std::string_literals;

wallpaper::state::State StateOf(const CompanionSession& session) {
    return wallpaper::state::ReadState(session.StateFile()).value_or(wallpaper::state::State{});
}

// What a command prints, run in the session's environment.
QString Output(const CompanionSession& session, const QString& program,
               const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(session.Environment());
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The stand-ins' calls with the image set in place of its changing name.
std::vector<std::string> CallsWithImage(const CompanionSession& session) {
    std::vector<std::string> calls = session.ToolCalls();
    const std::string image = StateOf(session).Image;
    for (std::string& call : calls) {
        for (auto at = call.find(image); !image.empty() && at != std::string::npos;
             at = call.find(image))
            call.replace(at, image.size(), "IMAGE");
    }
    return calls;
}

class GnomeSession : public testing::Test {
protected:
    GnomeSession() {
        session_.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        // Debian's schemas, kept in a key file of this session's own.
        session_.Set("GSETTINGS_BACKEND", "keyfile");
        page_ = QString::fromStdString(session_.WritePage(Month::February, 2015));
    }

    QString Key(const char* key) const {
        return Output(session_, "gsettings", {"get", "org.gnome.desktop.background", key});
    }

    // A key set as the user would set it in the desktop's own settings.
    void SetKey(const char* key, const char* value) const {
        QProcess gsettings;
        gsettings.setProcessEnvironment(session_.Environment());
        gsettings.start("gsettings", {"set", "org.gnome.desktop.background", key, value});
        ASSERT_TRUE(gsettings.waitForFinished());
    }

    CompanionSession session_;
    QString page_;
};

// Two screens side by side: a portrait one, and one at twice its pixels a little lower.
const QString TwoScreens =
    R"({"screens": [{"name": "Left", "x": 0, "y": 0, "width": 768, "height": 1024,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
    R"( {"name": "Right", "x": 768, "y": 128, "width": 1024, "height": 768,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})";
const wallpaper::screens::Screen LeftScreen = {"Left", 0, 0, 768, 1024, 1};
const wallpaper::screens::Screen RightScreen = {"Right", 768, 128, 1024, 768, 2};

void UseScreens(CompanionSession& session, const QString& layout) {
    WriteBytes(session.Path() / "screen.json", layout.toStdString());
}

// How many days of February 2015 show whole on the image, on the screen at `place` (in the
// image's pixels) of `page` CSS pixels drawn `scale` times: each day's number in the date colour,
// or in the title's on Sundays.
int DaysShown(const QImage& image, QPoint place, QSize page, int scale) {
    int shown = 0;
    for (int day = 1; day <= 28; ++day) {
        const QRect box = DayBox(Month::February, 2015, day, scale, page).translated(place);
        if (image.rect().contains(box) &&
            PixelsNear(image, box, Lime) + PixelsNear(image, box, Red) > 20 * scale)
            ++shown;
    }
    return shown;
}

TEST_F(GnomeSession, SetsBothPictureKeysAndTheOptions) {
    const CompanionRun run = session_.Run({page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const std::vector<fs::path> images = session_.Images();
    ASSERT_EQ(images.size(), 1u);
    const QString uri =
        "'" + QString::fromStdString(wallpaper::desktops::FileUri(images[0].string())) + "'";
    EXPECT_EQ(Key("picture-uri"), uri);
    EXPECT_EQ(Key("picture-uri-dark"), uri);
    EXPECT_EQ(Key("picture-options"), "'zoom'");
    EXPECT_TRUE(run.Output.contains("\nSet as the GNOME background: " + Text(images[0])))
        << run.Output.toStdString();
    const wallpaper::state::State state = StateOf(session_);
    EXPECT_EQ(state.Page, page_.toStdString());
    EXPECT_EQ(state.Desktop, "GNOME");
    EXPECT_EQ(state.Image, images[0].string());
    EXPECT_EQ(state.Screens, (std::vector<wallpaper::screens::ScreenImage>{
                                 {{"Screen", 0, 0, 800, 600, 1}, state.Image}}));
}

TEST_F(GnomeSession, EnablesTheDailyRefreshOnceWithUnitsThatStartThisProgram) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);

    EXPECT_EQ(session_.ToolCalls(),
              (std::vector<std::string>{"systemctl", "--user", "daemon-reload", "systemctl",
                                        "--user", "enable", "--now", "dayvane-wallpaper.timer"}));
    const fs::path units = session_.Path() / "config" / "systemd" / "user";
    EXPECT_NE(ReadBytes(units / "dayvane-wallpaper.service")
                  .find("ExecStart=\"" DAYVANE_WALLPAPER_PROGRAM "\" --refresh\n"),
              std::string::npos);
    const std::string timer = ReadBytes(units / "dayvane-wallpaper.timer");
    for (const char* line : {"OnCalendar=*-*-* 00,03:00:00\n", "Persistent=true\n",
                             "OnClockChange=yes\n", "OnTimezoneChange=yes\n"})
        EXPECT_NE(timer.find(line), std::string::npos) << line;
    const std::string entry =
        ReadBytes(session_.Path() / "config" / "autostart" / "dayvane-wallpaper-refresh.desktop");
    EXPECT_NE(entry.find("\nExec=\"" DAYVANE_WALLPAPER_PROGRAM "\" --refresh\n"), std::string::npos)
        << entry;
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::On);
}

TEST_F(GnomeSession, EachSetTakesAFreshImageAndKeepsOnlyThePreviousOne) {
    std::vector<std::string> shown;
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
        shown.push_back(StateOf(session_).Image);
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_EQ(session_.Images(), (std::vector<fs::path>{shown[1], shown[2]}));
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(shown[2])) + "'");
}

TEST_F(GnomeSession, RefreshSetsTheLastPageAgainAndStopDisablesTheTimer) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string first = StateOf(session_).Image;
    // The timer's session may know nothing of the desktop.
    session_.Set("XDG_CURRENT_DESKTOP", "");

    const CompanionRun refresh = session_.Run({"--refresh"});
    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_NE(StateOf(session_).Image, first);
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(StateOf(session_).Image)) +
                  "'");

    const CompanionRun stop = session_.Run({"--stop"});
    ASSERT_EQ(stop.ExitCode, 0) << stop.Errors.toStdString();
    const std::vector<std::string> calls = session_.ToolCalls();
    // The live page ends with it, whether it ran or not.
    ASSERT_GE(calls.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 17, calls.end()),
              (std::vector<std::string>{"systemctl", "--user", "disable", "--now",
                                        "dayvane-wallpaper.timer", "systemctl", "--user", "disable",
                                        "--now", "dayvane-wallpaper-calendars.path", "systemctl",
                                        "--user", "daemon-reload", "systemctl", "--user", "stop",
                                        "dayvane-wallpaper-live.service"}));
    // Everything it wrote for the refresh is gone; a set starts the refresh again.
    EXPECT_FALSE(
        fs::exists(session_.Path() / "config" / "systemd" / "user" / "dayvane-wallpaper.timer"));
    EXPECT_FALSE(
        fs::exists(session_.Path() / "config" / "autostart" / "dayvane-wallpaper-refresh.desktop"));
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::Off);
    session_.Set("XDG_CURRENT_DESKTOP", "GNOME");
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    EXPECT_EQ(session_.ToolCalls().back(), "dayvane-wallpaper.timer");
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::On);
}

// The calendars shown are watched: a change refreshes the background through a path unit, whose
// refresh waits a second so that a burst of saves makes one refresh; --stop removes both.
TEST_F(GnomeSession, TheCalendarsShownAreWatchedUntilTheRefreshStops) {
    const fs::path calendar = session_.Path() / "my calendar%.ics";
    WriteBytes(calendar, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    // Names a unit file cannot hold: one would add a directive of its own, the other swallow
    // the line after it.
    const fs::path injecting = session_.Path() / "x.ics\nUnit=evil.service";
    const fs::path continuing = session_.Path() / "folder\\";
    WriteBytes(injecting, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    fs::create_directories(continuing);
    fs::create_directories(session_.Path() / "config" / "dayvane");
    WriteBytes(session_.Path() / "config" / "dayvane" / "background.conf",
               "[General]\nShowToday=true\n[Calendars]\n1\\Path=" + calendar.string() +
                   "\n1\\Shown=true\n2\\Path=" + session_.Path().string() +
                   "/x.ics\\nUnit=evil.service\n2\\Shown=true\n3\\Path=" +
                   session_.Path().string() + "/folder\\\\\n3\\Shown=true\nsize=3\n");

    const CompanionRun set = session_.Run({page_});
    ASSERT_EQ(set.ExitCode, 0) << set.Errors.toStdString();

    const fs::path units = session_.Path() / "config" / "systemd" / "user";
    const std::string watch = ReadBytes(units / "dayvane-wallpaper-calendars.path");
    EXPECT_NE(
        watch.find("\nPathChanged=" + (session_.Path() / "my calendar%%.ics").string() + "\n"),
        std::string::npos)
        << watch;
    EXPECT_EQ(watch.find("evil"), std::string::npos) << watch;
    EXPECT_EQ(watch.find("folder"), std::string::npos) << watch;
    EXPECT_NE(watch.find("\nUnit=dayvane-wallpaper-calendars.service\n"), std::string::npos);
    for (const QString& said :
         {"Warning: The calendar " + QString::fromStdString(session_.Path().string()) +
              "/x.ics Unit=evil.service cannot be watched for changes, since its name holds a "
              "line break or another control character: its changes reach the background at "
              "the next daily refresh",
          "Warning: The calendar " + QString::fromStdString(session_.Path().string()) +
              "/folder\\ cannot be watched for changes, since its name ends in a backslash: its "
              "changes reach the background at the next daily refresh"})
        EXPECT_TRUE(set.Output.contains(said)) << set.Output.toStdString();
    const std::string refresh = ReadBytes(units / "dayvane-wallpaper-calendars.service");
    EXPECT_NE(refresh.find("\nExecStartPre=/bin/sleep 1\n"), std::string::npos) << refresh;
    EXPECT_EQ(session_.ToolCalls().back(), "dayvane-wallpaper-calendars.path");

    ASSERT_EQ(session_.Run({"--stop"}).ExitCode, 0);
    EXPECT_FALSE(fs::exists(units / "dayvane-wallpaper-calendars.path"));
    EXPECT_FALSE(fs::exists(units / "dayvane-wallpaper-calendars.service"));
}

// Containers and sessions started without one: the background is set all the same, the
// refresh waits for login, and a later run starts the timer once a manager answers.
TEST_F(GnomeSession, WithoutAServiceManagerTheRefreshWaitsForLoginUntilOneAnswers) {
    session_.StopManager();

    const CompanionRun first = session_.Run({page_});
    ASSERT_EQ(first.ExitCode, 0) << first.Errors.toStdString();
    EXPECT_TRUE(first.Output.contains("The daily refresh needs the user's service manager, which "
                                      "does not answer here: the background will be refreshed "
                                      "at each login instead, so a new month and changes to "
                                      "your calendars reach it at your next login"))
        << first.Output.toStdString();
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::NoManager);
    EXPECT_TRUE(
        fs::exists(session_.Path() / "config" / "autostart" / "dayvane-wallpaper-refresh.desktop"));

    const CompanionRun second = session_.Run({page_});
    ASSERT_EQ(second.ExitCode, 0);
    EXPECT_FALSE(second.Output.contains("service manager")) << second.Output.toStdString();
    EXPECT_TRUE(session_.ToolCalls().empty()); // systemctl was never tried

    session_.StartManager();
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    EXPECT_EQ(session_.ToolCalls().back(), "dayvane-wallpaper.timer");
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::On);
}

// A picture chosen for the dark style alone is the user's choice too: the light key still names
// ours, but the refresh stops rather than keep a calendar that no longer moves in dark style.
// A picture chosen for either style alone is the user's whole background: the other style's key,
// which named the calendar that no refresh follows any more, gets it too, with their placing.
TEST_F(GnomeSession, APictureChosenForEitherStyleAloneBecomesTheWholeBackground) {
    // The calendar set first, then shown again after the user's choice stopped the refresh.
    for (const auto& [chosen, setting] : std::vector<std::pair<const char*, QString>>{
             {"picture-uri-dark", page_}, {"picture-uri", "--resume"}}) {
        SetKey("picture-options", "'centered'");
        ASSERT_EQ(session_.Run({setting}).ExitCode, 0);
        ASSERT_EQ(Key("picture-options"), "'zoom'");
        SetKey(chosen, "file:///usr/share/backgrounds/night.png");

        const CompanionRun refresh = session_.Run({"--refresh"});

        ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
        EXPECT_TRUE(refresh.Output.contains(
            "The background was changed on the desktop: the daily refresh is stopped"))
            << refresh.Output.toStdString();
        EXPECT_EQ(Key("picture-uri"), "'file:///usr/share/backgrounds/night.png'") << chosen;
        EXPECT_EQ(Key("picture-uri-dark"), "'file:///usr/share/backgrounds/night.png'") << chosen;
        EXPECT_EQ(Key("picture-options"), "'centered'") << chosen;
        const wallpaper::state::State state = StateOf(session_);
        EXPECT_EQ(state.DailyRefresh, wallpaper::state::State::Refresh::UsersChoice);
        EXPECT_EQ(state.UsersPictures,
                  (std::vector<std::string>{"'file:///usr/share/backgrounds/night.png'",
                                            "'file:///usr/share/backgrounds/night.png'"}));
    }
}

// A background the user picks in the desktop's own settings wins over the refresh.
TEST_F(GnomeSession, ABackgroundChosenOnTheDesktopStopsTheRefresh) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string ours = StateOf(session_).Image;
    SetKey("picture-uri", "file:///usr/share/backgrounds/mine.png");

    const CompanionRun refresh = session_.Run({"--refresh"});

    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_TRUE(refresh.Output.contains(
        "The background was changed on the desktop: the daily refresh is stopped"));
    EXPECT_EQ(Key("picture-uri"), "'file:///usr/share/backgrounds/mine.png'");
    EXPECT_EQ(StateOf(session_).Image, ours);
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::UsersChoice);
    EXPECT_EQ(session_.ToolCalls().back(), "daemon-reload");

    // The way back: the calendar again, whatever the desktop shows, and the refresh with it.
    const CompanionRun resume = session_.Run({"--resume"});

    ASSERT_EQ(resume.ExitCode, 0) << resume.Errors.toStdString();
    const wallpaper::state::State resumed = StateOf(session_);
    EXPECT_NE(resumed.Image, ours);
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(resumed.Image)) + "'");
    EXPECT_EQ(resumed.DailyRefresh, wallpaper::state::State::Refresh::On);
    EXPECT_EQ(session_.ToolCalls().back(), "dayvane-wallpaper.timer");
    EXPECT_EQ(session_.Run({"--refresh"}).ExitCode, 0);
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::On);
}

// Several screens: one image of each screen's calendar at its place, spanned across them, at the
// larger scale so that no screen's part is blown up; the user's own placing is kept.
TEST_F(GnomeSession, SpansOneImageWithEachScreensCalendarWholeAtItsPlace) {
    UseScreens(session_, TwoScreens);
    const CompanionRun run = session_.Run({page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const wallpaper::state::State state = StateOf(session_);
    EXPECT_EQ(state.Screens, (std::vector<wallpaper::screens::ScreenImage>{
                                 {LeftScreen, state.Image}, {RightScreen, state.Image}}));
    EXPECT_EQ(session_.Images(), std::vector<fs::path>{state.Image});
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(state.Image)) + "'");
    EXPECT_EQ(Key("picture-options"), "'spanned'");
    EXPECT_EQ(state.UsersOptions, "'zoom'");

    const QImage whole(QString::fromStdString(state.Image));
    ASSERT_EQ(whole.size(), QSize(768 + 1024, 1024) * 2);
    EXPECT_EQ(DaysShown(whole, {0, 0}, {768, 1024}, 2), 28);
    EXPECT_EQ(DaysShown(whole, QPoint(768, 128) * 2, {1024, 768}, 2), 28);
    // What no screen covers is plain: above the right screen.
    EXPECT_EQ(PixelsNear(whole, QRect(768 * 2, 0, 1024 * 2, 128 * 2), qRgb(0, 0, 0)),
              1024 * 2 * 128 * 2);
}

// The screens decide the picture, not how the program that started the run has Qt draw.
TEST_F(GnomeSession, TheScaleOfWhoeverStartsTheRunChangesNothing) {
    for (const auto& [variable, value] :
         std::vector<std::pair<QString, QString>>{{"QT_SCALE_FACTOR", "2"},
                                                  {"QT_SCREEN_SCALE_FACTORS", "Screen=2"},
                                                  {"QT_ENABLE_HIGHDPI_SCALING", "0"}}) {
        session_.Set(variable, value);
        const CompanionRun run = session_.Run({page_});
        session_.Unset(variable);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const wallpaper::state::State state = StateOf(session_);
        EXPECT_EQ(state.Screens.front().Where,
                  (wallpaper::screens::Screen{"Screen", 0, 0, 800, 600, 1}))
            << variable.toStdString();
        EXPECT_EQ(QImage(QString::fromStdString(state.Image)).size(), QSize(800, 600))
            << variable.toStdString();
    }
}

// A projector mirroring a laptop at a smaller size: one calendar where both show it, whole on
// each, and the rest of the laptop's screen dark.
TEST_F(GnomeSession, AMirrorOfAnotherSizeShowsOneWholeCalendarOnBoth) {
    UseScreens(session_,
               R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
               R"( {"name": "Projector", "x": 0, "y": 0, "width": 1024, "height": 768,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const CompanionRun run = session_.Run({page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const QImage whole(QString::fromStdString(StateOf(session_).Image));
    ASSERT_EQ(whole.size(), QSize(1366, 768));
    EXPECT_EQ(DaysShown(whole, {0, 0}, {1024, 768}, 1), 28);
    EXPECT_EQ(PixelsNear(whole, QRect(1024, 0, 342, 768), qRgb(0, 0, 0)), 342 * 768);
}

// Once the user chooses a background of their own, it is placed as they had theirs placed
// before ours was spanned.
TEST_F(GnomeSession, TheUsersOwnPlacingComesBackWithTheirOwnBackground) {
    SetKey("picture-options", "'centered'");
    UseScreens(session_, TwoScreens);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    EXPECT_EQ(Key("picture-options"), "'spanned'");
    SetKey("picture-uri", "file:///usr/share/backgrounds/mine.png");

    const CompanionRun refresh = session_.Run({"--refresh"});

    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_EQ(Key("picture-options"), "'centered'");
    EXPECT_EQ(Key("picture-uri"), "'file:///usr/share/backgrounds/mine.png'");
}

// --stop puts back the background the user had before the first set: both styles' pictures and
// the placing, where the pictures are still there.
TEST_F(GnomeSession, StopPutsBackTheUsersEarlierBackground) {
    const fs::path light = session_.Path() / "home" / "dunes.png";
    const fs::path dark = session_.Path() / "home" / "night sky.png";
    for (const fs::path& picture : {light, dark})
        WriteBytes(picture, "a picture");
    const std::string lightUri = "'" + wallpaper::desktops::FileUri(light.string()) + "'";
    const std::string darkUri = "'" + wallpaper::desktops::FileUri(dark.string()) + "'";
    SetKey("picture-uri", lightUri.c_str());
    SetKey("picture-uri-dark", darkUri.c_str());
    SetKey("picture-options", "'centered'");
    UseScreens(session_, TwoScreens);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    ASSERT_EQ(session_.Run({"--resume"}).ExitCode, 0); // later sets keep what the first found

    const CompanionRun stop = session_.Run({"--stop"});

    ASSERT_EQ(stop.ExitCode, 0) << stop.Errors.toStdString();
    EXPECT_TRUE(stop.Output.contains("Your earlier background is back on the desktop"))
        << stop.Output.toStdString();
    EXPECT_EQ(Key("picture-uri").toStdString(), lightUri);
    EXPECT_EQ(Key("picture-uri-dark").toStdString(), darkUri);
    EXPECT_EQ(Key("picture-options"), "'centered'");
    // The window shows it as the user's own; the calendar comes back as it did.
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::UsersChoice);
    ASSERT_EQ(session_.Run({"--resume"}).ExitCode, 0);
    EXPECT_EQ(Key("picture-options"), "'spanned'");
}

// Where the user's earlier picture is gone, ours stays, placed so that it shows whole, and
// --stop says so; a picture the user chooses later gets their placing back.
TEST_F(GnomeSession, StopLeavesOursWhereTheUsersEarlierPictureIsGone) {
    SetKey("picture-uri", "file:///nowhere/gone.png");
    SetKey("picture-options", "'scaled'");
    UseScreens(session_, TwoScreens);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);

    const CompanionRun stop = session_.Run({"--stop"});

    ASSERT_EQ(stop.ExitCode, 0) << stop.Errors.toStdString();
    EXPECT_TRUE(stop.Output.contains(
        "The calendar stays on the desktop, as your earlier picture /nowhere/gone.png is gone"))
        << stop.Output.toStdString();
    EXPECT_EQ(Key("picture-options"), "'spanned'");
    SetKey("picture-uri", "file:///usr/share/backgrounds/mine.png");
    ASSERT_EQ(session_.Run({"--stop"}).ExitCode, 0);
    EXPECT_EQ(Key("picture-options"), "'scaled'");
    EXPECT_EQ(Key("picture-uri-dark"), "'file:///usr/share/backgrounds/mine.png'");
}

// A set the desktop refuses once it names the new image puts the previous one back as it was
// placed: here the write of the spanned placing is lost after it was made.
TEST_F(GnomeSession, ARefusedSetPutsBackThePreviousImageAndItsPlacing) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string before = StateOf(session_).Image;
    session_.AddTool("gsettings", "/usr/bin/gsettings \"$@\"\n"
                                  "case \"$*\" in *'picture-options spanned') "
                                  "echo 'the write was lost' >&2; exit 1;; esac");
    UseScreens(session_, TwoScreens);

    const CompanionRun run = session_.Run({page_});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("the write was lost; the previous background was put back"))
        << run.Errors.toStdString();
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(before)) + "'");
    EXPECT_EQ(Key("picture-options"), "'zoom'");
    EXPECT_EQ(session_.Images(), std::vector<fs::path>{before});
}

// The states of sets cut off before they were kept, left in the state's folder.
std::vector<fs::path> PendingStates(const CompanionSession& session) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(session.StateFile().parent_path())) {
        if (entry.path().filename().string().starts_with("wallpaper.pending-"))
            found.push_back(entry.path());
    }
    return found;
}

// A key that keeps refusing, the put-back as much as the set: each failed run says what the
// desktop shows, and leaves no image or pending state behind it.
TEST_F(GnomeSession, AKeyThatKeepsRefusingLeavesNothingBehindAndSaysWhatIsShown) {
    UseScreens(session_, TwoScreens);
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string shown = StateOf(session_).Image;
    session_.AddTool("gsettings", "case \"$*\" in *'set org.gnome.desktop.background "
                                  "picture-options'*) echo 'the key is locked' >&2; exit 1;; esac\n"
                                  "exec /usr/bin/gsettings \"$@\"");

    for (int run = 1; run <= 6; ++run) {
        const CompanionRun failed = session_.Run({page_});

        EXPECT_EQ(failed.ExitCode, 1);
        EXPECT_TRUE(failed.Errors.contains(
            "the key is locked; the desktop shows the previous background again (the previous "
            "one could not be put back: gsettings failed: the key is locked)"))
            << run << ": " << failed.Errors.toStdString();
        EXPECT_EQ(Key("picture-uri"),
                  "'" + QString::fromStdString(wallpaper::desktops::FileUri(shown)) + "'");
        EXPECT_EQ(session_.Images(), std::vector<fs::path>{shown}) << run;
        EXPECT_TRUE(PendingStates(session_).empty()) << run;
    }
}

struct CutCase {
    const char* Name;
    int KilledAfterSet; // the run is killed right after this desktop write: 1 to 3
    bool SetBefore;     // a set was kept before the one cut off
    const char* Then;   // the run after: a refresh, or a set
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.Name;
}

class CutOffAfterTheDesktopTookIt : public GnomeSession,
                                    public testing::WithParamInterface<CutCase> {};

// A run killed right after one of its desktop writes, its state never kept: the next run takes the
// image it left for ours, completes that set, and keeps the user's own placing for their own
// picture; the refresh goes on.
TEST_P(CutOffAfterTheDesktopTookIt, IsCompletedByTheNextRunNeverTakenForTheUsersChoice) {
    UseScreens(session_, TwoScreens);
    if (GetParam().SetBefore) {
        ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    }
    WriteBytes(session_.Path() / "count", "0");
    WriteBytes(session_.Path() / "kill-at", std::to_string(GetParam().KilledAfterSet));
    session_.AddTool("gsettings", "/usr/bin/gsettings \"$@\"; done=$?\n"
                                  "cd '" +
                                      session_.Path().string() +
                                      "'\n"
                                      "if [ \"$1\" = set ]; then\n"
                                      "  n=$(( $(cat count) + 1 )); echo $n > count\n"
                                      "  [ \"$n\" = \"$(cat kill-at)\" ] && kill -KILL $PPID\n"
                                      "fi\n"
                                      "exit $done");
    const CompanionRun cut = session_.Run({page_});
    ASSERT_EQ(cut.ExitCode, -1) << cut.Output.toStdString();
    ASSERT_EQ(PendingStates(session_).size(), 1u);
    WriteBytes(session_.Path() / "kill-at", "none");

    const CompanionRun next = session_.Run({GetParam().Then == "refresh"s ? "--refresh" : page_});

    ASSERT_EQ(next.ExitCode, 0) << next.Errors.toStdString();
    EXPECT_FALSE(next.Output.contains("changed on the desktop")) << next.Output.toStdString();
    const wallpaper::state::State state = StateOf(session_);
    EXPECT_EQ(Key("picture-uri"),
              "'" + QString::fromStdString(wallpaper::desktops::FileUri(state.Image)) + "'");
    EXPECT_EQ(Key("picture-uri-dark"), Key("picture-uri"));
    EXPECT_EQ(Key("picture-options"), "'spanned'");
    EXPECT_EQ(state.UsersOptions, "'zoom'");
    EXPECT_EQ(state.DailyRefresh, wallpaper::state::State::Refresh::On);
    EXPECT_TRUE(PendingStates(session_).empty());
    EXPECT_LE(session_.Images().size(), 2u);

    // The user's own picture still wins, placed as they had theirs.
    SetKey("picture-uri", "file:///usr/share/backgrounds/mine.png");
    ASSERT_EQ(session_.Run({"--refresh"}).ExitCode, 0);
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::UsersChoice);
    EXPECT_EQ(Key("picture-options"), "'zoom'");
}

INSTANTIATE_TEST_SUITE_P(EachWrite, CutOffAfterTheDesktopTookIt,
                         testing::Values(CutCase{"AfterThePicture", 1, true, "refresh"},
                                         CutCase{"AfterTheDarkPicture", 2, true, "refresh"},
                                         CutCase{"AfterThePlacing", 3, true, "refresh"},
                                         CutCase{"TheFirstSetAfterThePlacing", 3, false, "set"}),
                         [](const testing::TestParamInfo<CutCase>& param) {
                             return param.param.Name;
                         });

// A page set without what it was written with says what no longer follows.
TEST_F(GnomeSession, APageSetWithoutItsInputsSaysItStaysInItsMonth) {
    const CompanionRun run = session_.Run({page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("The page was set without what it was written with: the "
                                    "background stays in the page's own month"))
        << run.Output.toStdString();
    EXPECT_FALSE(StateOf(session_).FollowsMonth);
}

TEST_F(GnomeSession, APageThatCannotBeRenderedLeavesTheBackgroundAlone) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const QString before = Key("picture-uri");

    const CompanionRun run = session_.Run({Text(session_.Path() / "missing.html")});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(Key("picture-uri"), before);
    EXPECT_EQ(session_.Images().size(), 1u);
}

// The background did change: a step, not a failure.
TEST_F(GnomeSession, ATimerThatCannotBeEnabledIsSaidAfterTheBackgroundIsSet) {
    session_.AddTool("systemctl", "echo 'Failed to connect to bus: No medium found' >&2; exit 1");

    const CompanionRun run = session_.Run({page_});

    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(
        run.Output.contains("The background is set, but its daily refresh could not be started: "
                            "systemctl failed: Failed to connect to bus: No medium found"))
        << run.Output.toStdString();
    EXPECT_NE(Key("picture-uri"), "''");
    EXPECT_EQ(StateOf(session_).DailyRefresh, wallpaper::state::State::Refresh::Off);
}

struct StandInCase {
    const char* Name;
    const char* Desktop;
    const char* Tool;
    std::vector<std::string> Calls; // IMAGE for the image's path
};

void PrintTo(const StandInCase& c, std::ostream* out) {
    *out << c.Name;
}

class StandInDesktop : public testing::TestWithParam<StandInCase> {};

TEST_P(StandInDesktop, CallsTheDesktopsToolWithTheImage) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", GetParam().Desktop);
    session.AddTool(GetParam().Tool);
    const CompanionRun run =
        session.Run({QString::fromStdString(session.WritePage(Month::May, 2015))});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    std::vector<std::string> calls = CallsWithImage(session);
    calls.erase(std::ranges::find(calls, "systemctl"), calls.end()); // the timer's calls
    EXPECT_EQ(calls, GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, StandInDesktop,
    testing::Values(
        StandInCase{"Sway",
                    "sway",
                    "swaymsg",
                    {"swaymsg", "output", "*", "bg", "\"'IMAGE'\"", "fill", ";", "output",
                     "\"Screen\"", "bg", "\"'IMAGE'\"", "fill"}},
        StandInCase{"Lxqt",
                    "LXQt",
                    "pcmanfm-qt",
                    {"pcmanfm-qt", "--set-wallpaper", "IMAGE", "--wallpaper-mode", "zoom"}},
        StandInCase{"Cinnamon",
                    "X-Cinnamon",
                    "gsettings",
                    {"gsettings", "get", "org.cinnamon.desktop.background", "picture-options",
                     "gsettings", "get", "org.cinnamon.desktop.background", "picture-uri",
                     "gsettings", "set", "org.cinnamon.desktop.background", "picture-uri",
                     "file://IMAGE", "gsettings", "set", "org.cinnamon.desktop.background",
                     "picture-options", "zoom"}},
        StandInCase{"Mate",
                    "MATE",
                    "gsettings",
                    {"gsettings", "get", "org.mate.background", "picture-options", "gsettings",
                     "get", "org.mate.background", "picture-filename", "gsettings", "set",
                     "org.mate.background", "picture-filename", "IMAGE", "gsettings", "set",
                     "org.mate.background", "picture-options", "zoom"}}),
    [](const testing::TestParamInfo<StandInCase>& param) { return param.param.Name; });

// A page set on two screens in Plasma, whose shell's D-Bus answers as `dbusSend` does.
CompanionRun SetInPlasma(CompanionSession& session, const std::string& dbusSend) {
    UseScreens(session, TwoScreens);
    session.Set("XDG_CURRENT_DESKTOP", "KDE");
    session.AddTool("dbus-send", dbusSend);
    session.AddTool("plasma-apply-wallpaperimage");
    return session.Run({QString::fromStdString(session.WritePage(Month::May, 2015))});
}

// Plasma's shell is sent one script that gives each screen's desktop its own image, found by
// the screen's place and size.
TEST(StandInDesktop, PlasmaIsSentOneScriptForEveryScreen) {
    CompanionSession session;
    const CompanionRun run = SetInPlasma(session, "exit 0");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const wallpaper::state::State state = StateOf(session);
    ASSERT_EQ(state.Screens.size(), 2u);
    const std::vector<std::string> calls = session.ToolCalls();
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[0], "dbus-send");
    EXPECT_EQ(calls[5], "org.kde.PlasmaShell.evaluateScript");
    const std::string script = calls[6];
    EXPECT_TRUE(script.starts_with("string:var screens = [[0,0,768,1024,\"" +
                                   wallpaper::desktops::FileUri(state.Screens[0].Image) +
                                   "\"],[768,128,1024,768,\"" +
                                   wallpaper::desktops::FileUri(state.Screens[1].Image) + "\"],];"))
        << script;
    EXPECT_EQ(std::ranges::count(calls, "plasma-apply-wallpaperimage"), 0);
    EXPECT_EQ(QImage(QString::fromStdString(state.Screens[1].Image)).size(), QSize(2048, 1536));
}

// A shell that refuses scripts (its desktop locked) is set by its own tool, the first screen's
// image on every screen.
TEST(StandInDesktop, PlasmaRefusingTheScriptIsSetByItsTool) {
    CompanionSession session;
    const CompanionRun run = SetInPlasma(
        session, "echo 'Error org.kde.plasmashell.Error: Widgets are locked' >&2; exit 1");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    EXPECT_TRUE(run.Output.contains(
        "Warning: The desktop did not take an image for each screen (dbus-send failed: Error "
        "org.kde.plasmashell.Error: Widgets are locked): the first screen's is on all of them"))
        << run.Output.toStdString();
    std::vector<std::string> calls = CallsWithImage(session);
    calls.erase(calls.begin(), std::ranges::find(calls, "plasma-apply-wallpaperimage"));
    calls.erase(std::ranges::find(calls, "systemctl"), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"plasma-apply-wallpaperimage", "IMAGE"}));
}

// A first screen at 2x beside one at 1x: each image at its own screen's pixels, the 1x one as
// whole as the 2x one.
TEST(StandInDesktop, EachScreenIsDrawnAtItsOwnScaleWhateverTheFirstOnesIs) {
    CompanionSession session;
    UseScreens(session,
               R"({"screens": [{"name": "HiDPI", "x": 0, "y": 0, "width": 800, "height": 600,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2},)"
               R"( {"name": "Plain", "x": 800, "y": 0, "width": 1024, "height": 768,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    session.Set("XDG_CURRENT_DESKTOP", "sway");
    session.AddTool("swaymsg");
    const CompanionRun run =
        session.Run({QString::fromStdString(session.WritePage(Month::February, 2015))});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const wallpaper::state::State state = StateOf(session);
    ASSERT_EQ(state.Screens.size(), 2u);
    const QImage hidpi(QString::fromStdString(state.Screens[0].Image));
    const QImage plain(QString::fromStdString(state.Screens[1].Image));
    ASSERT_EQ(hidpi.size(), QSize(1600, 1200));
    ASSERT_EQ(plain.size(), QSize(1024, 768));
    EXPECT_EQ(DaysShown(hidpi, {0, 0}, {800, 600}, 2), 28);
    EXPECT_EQ(DaysShown(plain, {0, 0}, {1024, 768}, 1), 28);
    EXPECT_TRUE(run.Output.contains(Text(state.Screens[1].Image) + " (Plain)"))
        << run.Output.toStdString();
}

TEST(StandInDesktop, ARefusingToolFailsWithItsComplaintAndKeepsNothing) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", "KDE");
    session.AddTool("dbus-send", "exit 1");
    session.AddTool("plasma-apply-wallpaperimage",
                    "echo 'The Plasma shell is not running' >&2; exit 1");

    const CompanionRun run =
        session.Run({QString::fromStdString(session.WritePage(Month::May, 2015))});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("dayvane-wallpaper: plasma-apply-wallpaperimage failed: The "
                                    "Plasma shell is not running"))
        << run.Errors.toStdString();
    EXPECT_TRUE(session.Images().empty());
    EXPECT_FALSE(fs::exists(session.StateFile()));
}

TEST(StandInDesktop, NoRouteAtAllIsReported) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", "Hyprland");
    session.Set("PATH", Text(session.Path() / "bin"));

    const CompanionRun run =
        session.Run({QString::fromStdString(session.WritePage(Month::May, 2015))});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(
        run.Errors.contains("dayvane-wallpaper: No way to set the background was found on this "
                            "desktop"))
        << run.Errors.toStdString();
}

// The steps, run in an Xfce session of its own: xfconfd started on a bus of the session's own,
// with two monitors' last-image properties already there ($FIRST and $SECOND), the program as
// $SET and a page as $PAGE. Gives what they print.
QString InXfce(CompanionSession& session, const QString& steps,
               const QString& first = "monitorHDMI-1/workspace0",
               const QString& second = "monitoreDP-1/workspace1") {
    session.Set("XDG_CURRENT_DESKTOP", "XFCE");
    const QString page = QString::fromStdString(session.WritePage(Month::May, 2015));
    const QString script = QString("set -e\n"
                                   "FIRST=/backdrop/screen0/%3/last-image\n"
                                   "SECOND=/backdrop/screen0/%4/last-image\n"
                                   "SET=\"%1\"\nPAGE=\"%2\"\n"
                                   "for p in $FIRST $SECOND; do\n"
                                   "  xfconf-query -c xfce4-desktop -p $p -n -t string -s old\n"
                                   "done\n")
                               .arg(DAYVANE_WALLPAPER_PROGRAM, page, first, second) +
                           steps;
    return Output(session, "dbus-run-session", {"--", "sh", "-c", script});
}

TEST(XfceSession, SetsEveryLastImageProperty) {
    CompanionSession session;
    const QString output =
        InXfce(session, "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/"
                        "workspace0/image-style -n -t int -s 5\n"
                        "\"$SET\" \"$PAGE\"\n"
                        "xfconf-query -c xfce4-desktop -p $FIRST\n"
                        "xfconf-query -c xfce4-desktop -p $SECOND\n"
                        "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/"
                        "workspace0/image-style\n")
            .section("\n", -3);

    const QString image = QString::fromStdString(StateOf(session).Image);
    ASSERT_FALSE(image.isEmpty()) << output.toStdString();
    EXPECT_EQ(output, image + "\n" + image + "\n5");
}

// Each monitor is given its own screen's image, at that screen's size and scale.
TEST(XfceSession, EachMonitorNamesItsOwnScreensImage) {
    CompanionSession session;
    UseScreens(session, TwoScreens);
    const QStringList lines = InXfce(session,
                                     "\"$SET\" \"$PAGE\"\n"
                                     "xfconf-query -c xfce4-desktop -p $FIRST\n"
                                     "xfconf-query -c xfce4-desktop -p $SECOND\n",
                                     "monitorLeft/workspace0", "monitorRight/workspace0")
                                  .split("\n");
    const QStringList shown = lines.mid(lines.size() - 2);

    const wallpaper::state::State state = StateOf(session);
    ASSERT_EQ(state.Screens.size(), 2u) << shown.join("\n").toStdString();
    EXPECT_EQ(state.Screens[0].Where, LeftScreen);
    EXPECT_EQ(state.Screens[1].Where, RightScreen);
    const QStringList images = {QString::fromStdString(state.Screens[0].Image),
                                QString::fromStdString(state.Screens[1].Image)};
    EXPECT_EQ(shown, images);
    EXPECT_EQ(QImage(images[0]).size(), QSize(768, 1024));
    EXPECT_EQ(QImage(images[1]).size(), QSize(2048, 1536));
    EXPECT_EQ(session.Images().size(), 2u);
}

// A background picked in Xfce's own settings, on one monitor, wins over the refresh, and goes to
// the other monitor too, which would keep a calendar no refresh follows any more.
TEST(XfceSession, ABackgroundChosenOnOneMonitorStopsTheRefresh) {
    CompanionSession session;
    const QString output = InXfce(session, "\"$SET\" \"$PAGE\" > /dev/null\n"
                                           "xfconf-query -c xfce4-desktop -p $SECOND -s "
                                           "/usr/share/backgrounds/mine.png\n"
                                           "\"$SET\" --refresh\n"
                                           "xfconf-query -c xfce4-desktop -p $FIRST\n"
                                           "xfconf-query -c xfce4-desktop -p $SECOND\n");

    const QString image = QString::fromStdString(StateOf(session).Image);
    ASSERT_FALSE(image.isEmpty()) << output.toStdString();
    EXPECT_TRUE(output.endsWith("The background was changed on the desktop: the daily refresh is "
                                "stopped\n/usr/share/backgrounds/mine.png\n"
                                "/usr/share/backgrounds/mine.png"))
        << output.toStdString();
    EXPECT_EQ(StateOf(session).DailyRefresh, wallpaper::state::State::Refresh::UsersChoice);
}

// The command line of the swaybg of the session whose runtime folder is `runtime`, once it
// holds each of the expected parts or the time is up. sway starts swaybg through a double fork, so
// its parent is not sway; its environment names the session's own runtime folder, which no other
// session's swaybg has.
std::string SwaybgOf(const fs::path& runtime, const std::vector<std::string>& expected) {
    const std::string ownSession = "XDG_RUNTIME_DIR=" + runtime.string() + '\0';
    std::string found;
    const auto holdsAll = [&] {
        return std::ranges::all_of(expected, [&](const std::string& part) {
            return found.find(part) != std::string::npos;
        });
    };
    const QDeadlineTimer drawn(10000);
    while ((found.empty() || !holdsAll()) && !drawn.hasExpired()) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string command = ReadBytes(entry.path() / "cmdline");
            if (command.starts_with("swaybg") &&
                ('\0' + ReadBytes(entry.path() / "environ")).find('\0' + ownSession) !=
                    std::string::npos)
                found = command;
        }
        QThread::msleep(20);
    }
    return found;
}

// sway named but not reachable (no SWAYSOCK): its tool's complaint reads as words.
TEST(SwaySession, WithoutItsSocketTheComplaintReadsAsWords) {
    CompanionSession session;
    const QString page = QString::fromStdString(session.WritePage(Month::May, 2015));
    session.Set("XDG_CURRENT_DESKTOP", "sway");
    session.Unset("SWAYSOCK");
    session.Unset("I3SOCK");

    const CompanionRun run = session.Run({page});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("swaymsg failed: Unable to retrieve socket path"))
        << run.Errors.toStdString();
    EXPECT_FALSE(run.Errors.contains("[ERROR]")) << run.Errors.toStdString();
}

class HeadlessSway : public testing::Test {
protected:
    HeadlessSway() {
        // A variable as users set one: sway puts its value in place of its name everywhere.
        WriteBytes(session_.Path() / "sway.conf", "xwayland disable\nset $mod Mod4\n");
        session_.Set("XDG_CURRENT_DESKTOP", "sway");
        session_.Set("WLR_BACKENDS", "headless");
        session_.Set("WLR_RENDERER", "pixman");
        session_.Set("WLR_LIBINPUT_NO_DEVICES", "1");
        session_.Unset("QT_QPA_PLATFORM");
        session_.Unset("DISPLAY");
    }

    ~HeadlessSway() override {
        sway_.terminate();
        sway_.waitForFinished();
    }

    // Starts sway with `outputs` headless outputs, once the session's folders are all made; with
    // `debug`, its log says what it made of each command.
    void Start(int outputs, bool debug = false) {
        session_.Set("WLR_HEADLESS_OUTPUTS", QString::number(outputs));
        session_.DropRoot();
        QStringList arguments = {"--config", Text(session_.Path() / "sway.conf")};
        if (debug)
            arguments.prepend("-d");
        session_.Start(sway_, "sway", arguments);
        fs::path ipc, wayland;
        const QDeadlineTimer deadline(10000);
        while ((ipc.empty() || wayland.empty()) && !deadline.hasExpired() &&
               sway_.state() != QProcess::NotRunning) {
            ipc = FirstNamed(Runtime(), "sway-ipc.", ".lock");
            wayland = FirstNamed(Runtime(), "wayland-", ".lock");
            QThread::msleep(20);
        }
        ASSERT_FALSE(ipc.empty() || wayland.empty()) << sway_.readAllStandardError().toStdString();
        session_.Set("SWAYSOCK", Text(ipc));
        session_.Set("WAYLAND_DISPLAY", Text(wayland.filename()));
    }

    fs::path Runtime() const { return session_.Path() / "runtime"; }

    QString Swaymsg(const QStringList& arguments) const {
        return Output(session_, "swaymsg", arguments);
    }

    // The outputs' sizes in device pixels, by name.
    std::map<QString, QSize> OutputSizes() const {
        std::map<QString, QSize> sizes;
        const QString outputs = Swaymsg({"-t", "get_outputs", "-r"});
        auto found =
            QRegularExpression(
                R"re("name": "([^"]+)"[\s\S]*?"current_mode": \{\s*"width": (\d+),\s*"height": (\d+))re")
                .globalMatch(outputs);
        while (found.hasNext()) {
            const auto output = found.next();
            sizes[output.captured(1)] = {output.captured(2).toInt(), output.captured(3).toInt()};
        }
        return sizes;
    }

    CompanionSession session_;
    QProcess sway_;
};

// A Wayland-only session of the test's own: a headless sway without X, whose background is
// drawn by swaybg. The images go to a folder whose name sway would split or run as a command
// if it were not quoted for it.
TEST_F(HeadlessSway, SetsTheBackgroundAtTheOutputsSizeWhateverThePath) {
    const QString page = QString::fromStdString(session_.WritePage(Month::May, 2015));
    const fs::path data = session_.Path() / "data a b'c\"d$(touch x)`touch y`\\e";
    fs::create_directories(data);
    session_.Set("XDG_DATA_HOME", Text(data));
    Start(1);

    // The window starts where only Wayland is.
    QProcess window;
    session_.Start(window, DAYVANE_WINDOW_PROGRAM, {});
    EXPECT_FALSE(window.waitForFinished(2000))
        << "the window ended with " << window.exitCode() << ": "
        << window.readAllStandardError().toStdString();
    window.kill();
    window.waitForFinished();

    const CompanionRun run = session_.Run({page});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const std::string image = StateOf(session_).Image;
    EXPECT_EQ(fs::path(image).parent_path(), data / "dayvane");
    const std::vector<std::string> expected = {"\0-o\0*\0-i\0"s + image + "\0-m\0fill\0"s,
                                               "\0-o\0HEADLESS-1\0-i\0"s + image + "\0-m\0fill\0"s};
    const std::string drawn = SwaybgOf(Runtime(), expected);
    for (const std::string& part : expected)
        EXPECT_NE(drawn.find(part), std::string::npos) << drawn;
    EXPECT_FALSE(fs::exists(session_.Path() / "x") || fs::exists(session_.Path() / "y"));
    const std::map<QString, QSize> sizes = OutputSizes();
    ASSERT_EQ(sizes.size(), 1u) << Swaymsg({"-t", "get_outputs", "-r"}).toStdString();
    EXPECT_EQ(QImage(QString::fromStdString(image)).size(), sizes.begin()->second);
}

// Image folders whose names sway would change on the way: two blanks in a row (sway puts a
// backslash between them), a backslash before a quote (which ended sway's quotes and so the whole
// command), a variable of the user's configuration, a name ending in a quote. Each reaches swaybg
// whole.
TEST_F(HeadlessSway, GivesSwaybgTheImageWhateverItsFoldersName) {
    const QString page = QString::fromStdString(session_.WritePage(Month::May, 2015));
    const std::vector<std::string> folders = {"two  blanks", "three   blanks", "a\\\"b",
                                              "on $mod",     "ends in \"",     " both ' and \" "};
    for (const std::string& folder : folders)
        fs::create_directories(session_.Path() / folder);
    Start(1);
    for (const std::string& folder : folders) {
        session_.Set("XDG_DATA_HOME", Text(session_.Path() / folder));

        const CompanionRun run = session_.Run({page});

        ASSERT_EQ(run.ExitCode, 0) << folder << ": " << run.Errors.toStdString();
        const std::string image = StateOf(session_).Image;
        EXPECT_EQ(fs::path(image).parent_path(), session_.Path() / folder / "dayvane");
        const std::string part = "\0-o\0HEADLESS-1\0-i\0"s + image + "\0-m\0fill\0"s;
        EXPECT_NE(SwaybgOf(Runtime(), {part}).find(part), std::string::npos) << folder;
    }
}

// Screens named with quotes reach sway as they are named; a name sway would change is refused
// before any command is sent, with a sentence.
TEST_F(HeadlessSway, TakesScreenNamesWithQuotesAndRefusesThoseItWouldChange) {
    const QString page = QString::fromStdString(session_.WritePage(Month::May, 2015));
    Start(1, true);
    const auto useScreen = [&](const std::string& name) {
        session_.Set("QT_QPA_PLATFORM",
                     "offscreen:configfile=" + Text(session_.Path() / "screen.json"));
        QString quoted = QString::fromStdString(name);
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        UseScreens(session_, R"({"screens": [{"name": ")" + quoted +
                                 R"(", "x": 0, "y": 0, "width": 640, "height": 480,)"
                                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    };
    for (const std::string& name : std::vector<std::string>{"DP-1 \"Dell\"", "it's", "x\"y'z"}) {
        useScreen(name);
        const CompanionRun run = session_.Run({page});
        ASSERT_EQ(run.ExitCode, 0) << name << ": " << run.Errors.toStdString();
        const QDeadlineTimer logged(5000);
        QString log;
        while (!log.contains(QString::fromStdString("Config stored for output " + name + " (")) &&
               !logged.hasExpired()) {
            sway_.waitForReadyRead(50);
            log += QString::fromUtf8(sway_.readAllStandardError());
        }
        EXPECT_TRUE(log.contains(QString::fromStdString("Config stored for output " + name + " (")))
            << name;
    }

    for (const std::string& name : std::vector<std::string>{"a\\b", "out$mod"}) {
        useScreen(name);
        while (sway_.waitForReadyRead(200))
            sway_.readAllStandardError();
        const CompanionRun run = session_.Run({page});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Errors.contains(
            QString::fromStdString("sway cannot be given the screen " + name +
                                   ": its name holds a backslash, a $ or a control character")))
            << run.Errors.toStdString();
        QString log;
        while (sway_.waitForReadyRead(200))
            log += QString::fromUtf8(sway_.readAllStandardError());
        EXPECT_FALSE(log.contains("Handling command")) << name;
    }
}

// Outputs of different sizes and scales: each is given an image at its own size in device
// pixels; an output added while the session runs is followed by the next refresh.
TEST_F(HeadlessSway, EachOutputGetsAnImageAtItsOwnSizeAndScale) {
    const QString page = QString::fromStdString(session_.WritePage(Month::May, 2015));
    Start(2);
    // Whatever the program that starts the run has Qt draw at: the outputs' scales decide.
    session_.Set("QT_SCALE_FACTOR", "2");
    session_.Set("QT_SCREEN_SCALE_FACTORS", "HEADLESS-1=3;HEADLESS-2=0.5");
    Swaymsg({"output", "HEADLESS-1", "mode", "1280x720", "position", "0", "0"});
    Swaymsg({"output", "HEADLESS-2", "mode", "1920x1200", "scale", "2", "position", "1280", "0"});

    const CompanionRun run = session_.Run({page});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const wallpaper::state::State state = StateOf(session_);
    ASSERT_EQ(state.Screens.size(), 2u) << run.Output.toStdString();
    std::map<std::string, wallpaper::screens::ScreenImage> screens;
    for (const wallpaper::screens::ScreenImage& screen : state.Screens)
        screens[screen.Where.Name] = screen;
    ASSERT_EQ(screens.count("HEADLESS-1") + screens.count("HEADLESS-2"), 2u);
    EXPECT_EQ(screens["HEADLESS-2"].Where,
              (wallpaper::screens::Screen{"HEADLESS-2", 1280, 0, 960, 600, 2}));
    const std::string first = screens["HEADLESS-1"].Image;
    const std::string second = screens["HEADLESS-2"].Image;
    EXPECT_EQ(QImage(QString::fromStdString(first)).size(), QSize(1280, 720));
    EXPECT_EQ(QImage(QString::fromStdString(second)).size(), QSize(1920, 1200));
    const std::vector<std::string> expected = {"\0-o\0HEADLESS-1\0-i\0"s + first + "\0"s,
                                               "\0-o\0HEADLESS-2\0-i\0"s + second + "\0"s};
    const std::string drawn = SwaybgOf(Runtime(), expected);
    for (const std::string& part : expected)
        EXPECT_NE(drawn.find(part), std::string::npos) << drawn;

    Swaymsg({"create_output"});
    ASSERT_EQ(OutputSizes().size(), 3u);
    const CompanionRun refresh = session_.Run({"--refresh"});
    ASSERT_EQ(refresh.ExitCode, 0) << refresh.Errors.toStdString();
    EXPECT_EQ(StateOf(session_).Screens.size(), 3u) << refresh.Output.toStdString();
    EXPECT_EQ(session_.Images().size(),
              5u); // the last set's two images stay beside the new three
}

} // namespace
} // namespace dayvane::test
