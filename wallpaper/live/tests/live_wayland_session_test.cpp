// The page live on a wlroots compositor, as its user and grim see it: a headless sway of two
// outputs run as an unprivileged user (sway refuses root), the page set beneath through swaybg, the
// live page on the layer shell's bottom layer of each output, a virtual pointer moved as a mouse.
#include "wallpaper/live/tests/live_session.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;

// Two outputs of the page's size side by side: the layout is 2048 x 768.
constexpr int OutputWidth = 1024;

class LiveOnSway : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sway", "swaybg", "grim"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        WriteBytes(session_.Path() / "sway.conf", "xwayland disable\ndefault_border none\n");
        session_.Set("XDG_CURRENT_DESKTOP", "sway");
        session_.Set("WLR_BACKENDS", "headless");
        session_.Set("WLR_RENDERER", "pixman");
        session_.Set("WLR_LIBINPUT_NO_DEVICES", "1");
        session_.Set("WLR_HEADLESS_OUTPUTS", "2");
        session_.Unset("QT_QPA_PLATFORM");
        session_.Unset("DISPLAY");
        session_.StopManager();
        page_ = WriteMarchPage(session_);
        // sway refuses root: the session is an unprivileged user's.
        session_.DropRoot();
        session_.Start(sway_, "sway", {"--config", Text(session_.Path() / "sway.conf")});
        fs::path ipc, wayland;
        ASSERT_TRUE(WaitFor(10, [&] {
            ipc = FirstNamed(session_.Path() / "runtime", "sway-ipc.", ".lock");
            wayland = FirstNamed(session_.Path() / "runtime", "wayland-", ".lock");
            return !ipc.empty() && !wayland.empty();
        })) << sway_.readAllStandardError().toStdString();
        session_.Set("SWAYSOCK", Text(ipc));
        session_.Set("WAYLAND_DISPLAY", Text(wayland.filename()));
        Swaymsg({"output", "HEADLESS-1", "mode", "1024x768", "position", "0", "0"});
        Swaymsg({"output", "HEADLESS-2", "mode", "1024x768", "position", "1024", "0"});
    }

    void TearDown() override {
        for (QProcess* process : {&pointer_, &live_, &sway_}) {
            process->kill();
            process->waitForFinished();
        }
    }

    QString Run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        session_.Start(process, program, arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString Swaymsg(const QStringList& arguments) const { return Run("swaymsg", arguments); }

    // What the outputs show, side by side.
    QImage Screen() const {
        const QString file = Text(session_.Path() / "runtime" / "screen.png");
        Run("grim", {file});
        return QImage(file);
    }

    // What the outputs show, kept where a check fails.
    std::string Kept() const {
        const QString file = QString("/tmp/dayvane-live-sway-%1.png").arg(getpid());
        Screen().save(file);
        return file.toStdString();
    }

    QRgb Block(int output) const {
        const QImage screen = Screen();
        return screen.isNull()
                   ? 0
                   : screen.pixel(InTheBlock + QPoint(output * OutputWidth, 0)) | 0xff000000;
    }

    // The pointer onto the 15th of `output` as a mouse comes, in a few small steps: a pointer
    // that comes in one jump brings only an enter, and a page that the pointer came to from
    // another output's hovers at the second move after it.
    void PointAtFifteenth(int output) {
        const QPoint at = FifteenthOf(output);
        for (const QPoint step : {at - QPoint(6, 6), at - QPoint(3, 3), at})
            PointAt(step);
    }

    QPoint FifteenthOf(int output) const {
        return DayBox(calendar::Month::March, 2027, Fifteenth).center() +
               QPoint(output * OutputWidth, 0);
    }

    void PointAt(QPoint at) {
        pointer_.write(QString("%1 %2\n").arg(at.x()).arg(at.y()).toUtf8());
        pointer_.waitForBytesWritten();
    }

    void PointAway() {
        pointer_.write("2040 760\n2044 764\n");
        pointer_.waitForBytesWritten();
    }

    // Resting on each output's 15th shows its message there, and only there.
    void HoverHolds(const char* when) {
        SCOPED_TRACE(when);
        for (int output : {0, 1}) {
            PointAtFifteenth(output);
            // And a pixel on each look, as a hand moves: a move the compositor gave the page
            // before it took the pointer's entry brings no hover.
            int look = 0;
            EXPECT_TRUE(WaitFor(10,
                                [&] {
                                    PointAt(FifteenthOf(output) + QPoint(look++ % 2, 0));
                                    return Block(output) == FifteenthsBlock &&
                                           Block(1 - output) != FifteenthsBlock;
                                }))
                << "output " << output << ", the screen in " << Kept() << "\n"
                << live_.readAllStandardError().toStdString();
        }
        PointAway();
        EXPECT_TRUE(WaitFor(
            10, [&] { return Block(0) != FifteenthsBlock && Block(1) != FifteenthsBlock; }));
    }

    CompanionSession session_;
    QProcess sway_;
    QProcess live_;
    QProcess pointer_;
    QString page_;
};

TEST_F(LiveOnSway, IsOnEveryOutputAboveSwaybgWithItsMessagesUnderThePointer) {
    const CompanionRun run = session_.Run({"--today", "2027-03-14", page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    ASSERT_TRUE(WaitFor(20, [&] { return Block(0) == TodaysBlock && Block(1) == TodaysBlock; }))
        << "swaybg shows no picture";
    QSettings(Text(session_.Path() / "config" / "dayvane" / "background.conf"),
              QSettings::IniFormat)
        .setValue("Live", true);

    session_.Start(live_, DAYVANE_WALLPAPER_PROGRAM,
                   {"--live", "run", "--clock", "2027-03-14T12:00:00"});
    ASSERT_TRUE(live_.waitForStarted());
    session_.Start(pointer_, DAYVANE_VIRTUAL_POINTER, {"2048x768"});
    ASSERT_TRUE(pointer_.waitForStarted());
    // Once the page is there, the pointer shows the 15th's message over swaybg's picture.
    ASSERT_TRUE(WaitFor(60,
                        [&] {
                            PointAtFifteenth(0);
                            QThread::msleep(300);
                            return Block(0) == FifteenthsBlock;
                        }))
        << "the page is not over the first output: " << live_.readAllStandardError().toStdString();
    HoverHolds("at first");

    // Qt gave the page's windows no role of its own: the compositor has no window of them to tile,
    // only the layer shell's surfaces.
    const QString tree = Swaymsg({"-t", "get_tree"});
    EXPECT_FALSE(tree.contains("dayvane")) << tree.toStdString();
    EXPECT_FALSE(tree.contains("Dayvane calendar")) << tree.toStdString();

    Swaymsg({"reload"});
    QThread::msleep(1000);
    EXPECT_EQ(live_.state(), QProcess::Running);
    HoverHolds("after swaymsg reload");
}

} // namespace
} // namespace dayvane::test
