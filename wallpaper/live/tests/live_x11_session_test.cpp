// The page live on X window managers that draw no desktop of their own, as a user and the manager
// see it: an X server of the test's own (Xvfb), a manager (openbox, fluxbox), the companion's set
// on the root and its live page above it, the pointer moved as a user's mouse.
#include "testing/xvfb_server.h"
#include "wallpaper/live/tests/live_session.h"
#include "wallpaper/x11/tests/onlooker.h"

#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;
using wallpaper::x11::Reply;

// A client of the test's display that looks at what the manager and the screen show.
class ScreenOnlooker : public Onlooker {
public:
    using Onlooker::Onlooker;

    std::string Text(xcb_window_t window, xcb_atom_t property) const {
        const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            Link, xcb_get_property(Link, 0, window, property, XCB_ATOM_ANY, 0, 1024), nullptr)};
        if (!reply || reply->format != 8)
            return {};
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    bool ManagerRuns() const {
        return !Values(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
    }

    // The managed windows, lowest first.
    std::vector<std::uint32_t> Stacking() const {
        return Values(Root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }

    // The live page's windows, one a screen.
    std::vector<std::uint32_t> PageWindows() const {
        std::vector<std::uint32_t> found;
        for (const std::uint32_t window : Values(Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            if (Text(window, XCB_ATOM_WM_CLASS).find("dayvane") != std::string::npos)
                found.push_back(window);
        }
        return found;
    }

    bool Has(xcb_window_t window, const std::string& property, const std::string& atom) const {
        const std::vector<std::uint32_t> atoms = Values(window, property, XCB_ATOM_ATOM);
        return std::ranges::find(atoms, Atom(atom)) != atoms.end();
    }

    QRect Geometry(xcb_window_t window) const {
        const Reply<xcb_get_geometry_reply_t> size{
            xcb_get_geometry_reply(Link, xcb_get_geometry(Link, window), nullptr)};
        const Reply<xcb_translate_coordinates_reply_t> place{xcb_translate_coordinates_reply(
            Link, xcb_translate_coordinates(Link, window, Root(), 0, 0), nullptr)};
        if (!size || !place)
            return {};
        return {place->dst_x, place->dst_y, size->width, size->height};
    }

    // The colour of a pixel of the screen (the root window, with what is drawn over it), or of a
    // pixmap.
    QRgb Pixel(xcb_drawable_t drawable, int x, int y) const {
        const Reply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
            Link,
            xcb_get_image(Link, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 1, 1, ~0U),
            nullptr)};
        if (!reply || xcb_get_image_data_length(reply.get()) < 4)
            return 0;
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        return qRgb(data[2], data[1], data[0]);
    }

    QRgb ScreenPixel(QPoint at) const { return Pixel(Root(), at.x(), at.y()); }

    // An ordinary window of the test's own, mapped; the manager frames it.
    xcb_window_t OrdinaryWindow(QRect where) const {
        const xcb_window_t window = xcb_generate_id(Link);
        const std::uint32_t white[] = {
            xcb_setup_roots_iterator(xcb_get_setup(Link)).data->white_pixel};
        xcb_create_window(
            Link, XCB_COPY_FROM_PARENT, window, Root(), static_cast<std::int16_t>(where.x()),
            static_cast<std::int16_t>(where.y()), static_cast<std::uint16_t>(where.width()),
            static_cast<std::uint16_t>(where.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, white);
        const std::string names = std::string("ordinary") + '\0' + "Ordinary" + '\0';
        xcb_change_property(Link, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(names.size()), names.data());
        xcb_map_window(Link, window);
        xcb_flush(Link);
        return window;
    }

    // The pixels of an area of the screen.
    std::vector<QRgb> Area(QRect area) const {
        std::vector<QRgb> pixels;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4)
                pixels.push_back(ScreenPixel({x, y}));
        return pixels;
    }
};

// A window manager that takes the display, and can be replaced or started anew.
struct Manager {
    const char* Name;
    QStringList Start;
    // Takes the place of a manager that runs: openbox --replace, or another started once the
    // first has gone.
    QStringList Replace;
};

void PrintTo(const Manager& manager, std::ostream* out) {
    *out << manager.Name;
}

const Manager Openbox{
    "openbox", {"openbox", "--sm-disable"}, {"openbox", "--sm-disable", "--replace"}};
const Manager Fluxbox{"fluxbox", {"fluxbox"}, {}};

class LiveOnX : public testing::TestWithParam<Manager> {
protected:
    LiveOnX() : server_("1024x768x24") {}

    void SetUp() override {
        if (server_.Display().empty())
            GTEST_SKIP() << "no X server: " << server_.Failure();
        session_.Unset("QT_QPA_PLATFORM");
        session_.Unset("XDG_CURRENT_DESKTOP");
        session_.Set("DISPLAY", QString::fromStdString(server_.Display()));
        // No user service manager: the live page is started, and ended, as a process of its own.
        session_.StopManager();
        onlooker_.emplace(server_.Display());
        // fluxbox would have its style's picture set by fbsetbg, which has no tool to set it
        // with here and says so in a window over the page.
        fs::create_directories(session_.Path() / "home" / ".fluxbox");
        WriteBytes(session_.Path() / "home" / ".fluxbox" / "init",
                   "session.styleOverlay: " + (session_.Path() / "home" / ".fluxbox").string() +
                       "/overlay\n");
        WriteBytes(session_.Path() / "home" / ".fluxbox" / "overlay", "background: none\n");
        StartManager(GetParam().Start);
        page_ = WriteMarchPage(session_);
    }

    void TearDown() override {
        for (QProcess* process : {&live_, &manager_, &replacement_}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void StartManager(const QStringList& command) {
        if (QStandardPaths::findExecutable(command.front()).isEmpty())
            GTEST_SKIP() << command.front().toStdString() << " is not installed";
        session_.Start(manager_, command.front(), command.mid(1));
        ASSERT_TRUE(WaitFor(10, [&] { return onlooker_->ManagerRuns(); }))
            << command.front().toStdString() << " did not take the display";
    }

    // The page set on the root for the 14th, as a run of the companion sets it.
    void SetPage() {
        const CompanionRun run = session_.Run({"--today", "2027-03-14", page_});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        ASSERT_TRUE(run.Output.contains("Set as the X root window background"))
            << run.Output.toStdString();
        QSettings settings(Text(session_.Path() / "config" / "dayvane" / "background.conf"),
                           QSettings::IniFormat);
        settings.setValue("Live", true);
    }

    // The live page, with the clock reading `time` as it starts.
    void StartLive(const QString& time) {
        session_.Start(live_, DAYVANE_WALLPAPER_PROGRAM, {"--live", "run", "--clock", time});
        ASSERT_TRUE(live_.waitForStarted());
        ASSERT_TRUE(WaitFor(60, [&] { return onlooker_->PageWindows().size() == 1; }))
            << live_.readAllStandardError().toStdString();
        window_ = onlooker_->PageWindows().front();
        ASSERT_TRUE(WaitFor(30, [&] { return Block() == TodaysBlock; })) << "the page is not drawn";
    }

    QRgb Block() const { return onlooker_->ScreenPixel(InTheBlock); }

    bool Managed(xcb_window_t window) const {
        const std::vector<std::uint32_t> stacking = onlooker_->Stacking();
        return std::ranges::find(stacking, window) != stacking.end();
    }

    // The pointer moved onto the day's number as a mouse moves, the last steps a few pixels.
    void PointAt(QPoint at) const {
        Xdotool({"mousemove", QString::number(at.x() - 3), QString::number(at.y() - 3)});
        Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }

    void Xdotool(const QStringList& arguments) const {
        QProcess xdotool;
        session_.Start(xdotool, "xdotool", arguments);
        xdotool.waitForFinished();
    }

    // What a user sees of the page, checked after `when`.
    void PageHolds(const char* when, xcb_window_t ordinary) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(onlooker_->Has(window_, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"));
        const std::vector<std::uint32_t> stacking = onlooker_->Stacking();
        const auto page = std::ranges::find(stacking, window_);
        const auto other = std::ranges::find(stacking, ordinary);
        EXPECT_TRUE(page != stacking.end() && other != stacking.end() && page < other)
            << "the page is not beneath the ordinary window";
        // Resting on the 15th shows its message; leaving it, the page's own hover hides it. The
        // pointer moves a pixel on each look, as a hand does: a manager that has just started
        // holds the pointer a moment, and a move made meanwhile reaches no window.
        int look = 0;
        EXPECT_TRUE(WaitFor(10, [&] {
            PointAt(Center(Fifteenth) + QPoint(look++ % 2, 0));
            return Block() == FifteenthsBlock;
        })) << Shown();
        EXPECT_TRUE(WaitFor(10, [&] {
            PointAt(QPoint(1000, 700) + QPoint(look++ % 2, 0));
            return Block() != FifteenthsBlock && Block() != TodaysBlock;
        })) << Shown();
    }

    // What the screen shows, said where a check fails: the block's pixel, and the whole screen
    // in a file beside the session's.
    std::string Shown() const {
        QProcess import;
        const QString file = QString("/tmp/dayvane-live-%1.png").arg(getpid());
        session_.Start(import, "import", {"-window", "root", file});
        import.waitForFinished();
        return "the block's pixel is #" + QString::number(Block(), 16).toStdString() +
               "; the screen is in " + file.toStdString();
    }

    static QPoint Center(int day) { return DayBox(calendar::Month::March, 2027, day).center(); }

    CompanionSession session_;
    XvfbServer server_;
    std::optional<ScreenOnlooker> onlooker_;
    QProcess manager_;
    QProcess replacement_;
    QProcess live_;
    QString page_;
    xcb_window_t window_ = XCB_NONE;
};

TEST_P(LiveOnX, IsTheDesktopBeneathEveryWindowOnEveryWorkspaceWithItsMessagesUnderThePointer) {
    SetPage();
    // The picture on the root, named for terminals and bars, today's message on it.
    ASSERT_NE(onlooker_->RootPixmap("_XROOTPMAP_ID"), XCB_NONE);
    EXPECT_EQ(onlooker_->Values(onlooker_->Root(), "ESETROOT_PMAP_ID", XCB_ATOM_PIXMAP),
              std::vector<std::uint32_t>{onlooker_->RootPixmap("_XROOTPMAP_ID")});
    EXPECT_EQ(Block(), TodaysBlock);

    StartLive("2027-03-14T12:00:00");
    EXPECT_EQ(onlooker_->Geometry(window_), QRect(0, 0, 1024, 768));
    EXPECT_EQ(onlooker_->Values(window_, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL),
              std::vector<std::uint32_t>{0xFFFFFFFF});
    for (const char* state :
         {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(onlooker_->Has(window_, "_NET_WM_STATE", state)) << state;
    // ICCCM's "no input": no input hint, and no offer to take the focus.
    const std::vector<std::uint32_t> hints =
        onlooker_->Values(window_, "WM_HINTS", XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE((hints[0] & 1) != 0 && hints[1] == 0) << "the window asks for the keyboard";
    EXPECT_FALSE(onlooker_->Has(window_, "WM_PROTOCOLS", "WM_TAKE_FOCUS"));

    const xcb_window_t ordinary = onlooker_->OrdinaryWindow({600, 400, 300, 200});
    ASSERT_TRUE(WaitFor(10, [&] { return Managed(ordinary); }));
    PageHolds("at first", ordinary);

    // A click on the page leaves the focus where it was.
    const auto active = [&] {
        return onlooker_->Values(onlooker_->Root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    };
    ASSERT_TRUE(WaitFor(5, [&] { return active() == std::vector<std::uint32_t>{ordinary}; }));
    PointAt({100, 700});
    Xdotool({"click", "1"});
    QThread::msleep(500);
    EXPECT_EQ(active(), std::vector<std::uint32_t>{ordinary}) << "the page took the focus";
    PageHolds("after a click on it", ordinary);

    // A right click opens the manager's own menu, as on the root: it is drawn at the pointer,
    // down and right of it.
    const QRect menu(150, 420, 100, 60);
    const std::vector<QRgb> before = onlooker_->Area(menu);
    PointAt(menu.topLeft());
    Xdotool({"click", "3"});
    EXPECT_TRUE(WaitFor(5,
                        [&] {
                            const std::vector<QRgb> now = onlooker_->Area(menu);
                            int changed = 0;
                            for (std::size_t n = 0; n < now.size(); ++n)
                                changed += now[n] != before[n] ? 1 : 0;
                            return changed > static_cast<int>(now.size()) / 2;
                        }))
        << "no menu of the manager's opened: " << Shown();
    Xdotool({"key", "Escape"});

    // On another workspace, the page is there.
    Xdotool({"set_desktop", "1"});
    ASSERT_TRUE(WaitFor(5, [&] {
        return onlooker_->Values(onlooker_->Root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) ==
               std::vector<std::uint32_t>{1};
    }));
    PointAt(Center(Fifteenth));
    EXPECT_TRUE(WaitFor(10, [&] { return Block() == FifteenthsBlock; }))
        << "the page is not on the second workspace";
}

TEST_P(LiveOnX, ComesBackAfterTheManagerIsReplaced) {
    SetPage();
    StartLive("2027-03-14T12:00:00");
    const xcb_window_t ordinary = onlooker_->OrdinaryWindow({600, 400, 300, 200});
    ASSERT_TRUE(WaitFor(10, [&] { return Managed(ordinary); }));

    const std::vector<std::uint32_t> before =
        onlooker_->Values(onlooker_->Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (GetParam().Replace.isEmpty()) {
        manager_.terminate();
        manager_.waitForFinished();
        StartManager(GetParam().Start);
    } else {
        session_.Start(replacement_, GetParam().Replace.front(), GetParam().Replace.mid(1));
        ASSERT_TRUE(WaitFor(10, [&] {
            const auto now =
                onlooker_->Values(onlooker_->Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
            return !now.empty() && now != before;
        }));
        manager_.waitForFinished();
    }
    // The new manager takes the windows one by one and settles their order after.
    ASSERT_TRUE(WaitFor(10, [&] {
        const auto stacking = onlooker_->Stacking();
        const auto page = std::ranges::find(stacking, window_);
        return page != stacking.end() &&
               std::find(page, stacking.end(), ordinary) != stacking.end();
    })) << "the page is not beneath the ordinary window";
    EXPECT_EQ(live_.state(), QProcess::Running);
    PageHolds("after the manager was replaced", ordinary);
}

INSTANTIATE_TEST_SUITE_P(Managers, LiveOnX, testing::Values(Openbox, Fluxbox),
                         [](const auto& tested) { return std::string(tested.param.Name); });

class LiveOnOpenbox : public LiveOnX {};

// At midnight by its clock the page shows the new day: its message as today's, the day coloured;
// and the picture beneath shows it too, drawn by the refresh the page asked for.
TEST_P(LiveOnOpenbox, LoadsTheNewDayAtMidnightWithThePictureBeneath) {
    SetPage();
    const xcb_pixmap_t before = onlooker_->RootPixmap("_XROOTPMAP_ID");
    StartLive("2027-03-14T23:59:55");
    ASSERT_TRUE(WaitFor(20, [&] { return Block() == FifteenthsBlock; }))
        << "the 15th's message is not shown after midnight";
    // The page asks for a picture of its own day as it starts, and again at midnight.
    ASSERT_TRUE(WaitFor(60, [&] {
        return onlooker_->RootPixmap("_XROOTPMAP_ID") != before &&
               onlooker_->Pixel(onlooker_->RootPixmap("_XROOTPMAP_ID"), InTheBlock.x(),
                                InTheBlock.y()) == FifteenthsBlock;
    })) << "the picture beneath was not set again";
    // The 15th in the message colour, on the page and on the picture.
    const QRect fifteenth = DayBox(calendar::Month::March, 2027, Fifteenth);
    int blue = 0;
    int bluePicture = 0;
    for (int x = fifteenth.left(); x <= fifteenth.right(); ++x) {
        for (int y = fifteenth.top(); y <= fifteenth.bottom(); ++y) {
            blue += onlooker_->ScreenPixel({x, y}) == Blue ? 1 : 0;
            bluePicture +=
                onlooker_->Pixel(onlooker_->RootPixmap("_XROOTPMAP_ID"), x, y) == Blue ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(bluePicture, 10);
}

// Killed, the page goes, and the desktop shows its picture at once; a crash is the service's
// to follow with a new start.
TEST_P(LiveOnOpenbox, LeavesThePictureRightWhenItIsKilled) {
    SetPage();
    StartLive("2027-03-14T12:00:00");
    PointAt(Center(Fifteenth));
    ASSERT_TRUE(WaitFor(10, [&] { return Block() == FifteenthsBlock; }));
    ::kill(static_cast<pid_t>(live_.processId()), SIGKILL);
    live_.waitForFinished();
    EXPECT_TRUE(WaitFor(5, [&] { return Block() == TodaysBlock; }))
        << "the picture beneath does not show";
    EXPECT_TRUE(onlooker_->PageWindows().empty());
}

// Screens that come and go are followed: a view for each, at its place.
TEST_P(LiveOnOpenbox, FollowsTheScreensAsTheyComeAndGo) {
    SetPage();
    StartLive("2027-03-14T12:00:00");
    const auto xrandr = [&](const QStringList& arguments) {
        QProcess run;
        session_.Start(run, "xrandr", arguments);
        run.waitForFinished();
        return run.exitCode();
    };
    if (QStandardPaths::findExecutable("xrandr").isEmpty())
        GTEST_SKIP() << "xrandr is not installed";
    ASSERT_EQ(xrandr({"--setmonitor", "left", "512/135x768/203+0+0", "screen"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "right", "512/135x768/203+512+0", "none"}), 0);
    const auto places = [&] {
        std::vector<QRect> found;
        for (const std::uint32_t window : onlooker_->PageWindows())
            found.push_back(onlooker_->Geometry(window));
        std::ranges::sort(found, [](QRect a, QRect b) { return a.x() < b.x(); });
        return found;
    };
    const auto said = [&] {
        std::string text;
        for (const QRect place : places())
            text += std::to_string(place.width()) + "x" + std::to_string(place.height()) + "+" +
                    std::to_string(place.x()) + "+" + std::to_string(place.y()) + " ";
        return text;
    };
    EXPECT_TRUE(WaitFor(30, [&] {
        return places() == std::vector<QRect>{{0, 0, 512, 768}, {512, 0, 512, 768}};
    })) << said();
    xrandr({"--delmonitor", "right"});
    xrandr({"--delmonitor", "left"});
    EXPECT_TRUE(WaitFor(30, [&] {
        return places() == std::vector<QRect>{{0, 0, 1024, 768}};
    })) << said();
    EXPECT_EQ(live_.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Openbox, LiveOnOpenbox, testing::Values(Openbox),
                         [](const auto& tested) { return std::string(tested.param.Name); });

} // namespace
} // namespace dayvane::test
