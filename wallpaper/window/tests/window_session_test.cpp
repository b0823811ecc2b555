// Both windows in a real X session: what the X server holds of each is what the desktop matches
// to the window's menu entry (its StartupWMClass) and shows in its task bar.
#include "wallpaper/tests/companion.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

namespace dayvane::test {
namespace {

// What an X client prints about the session, or "" when it fails.
QString Ask(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    return client.waitForFinished(10000) ? QString::fromUtf8(client.readAllStandardOutput()) : "";
}

struct WindowCase {
    const char* Name;
    QString Program;
    const char* Title; // the start of the window's title
    const char* Class;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.Name;
}

class WindowSession : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowSession, TellsTheXServerItsClassAndItsIconAtEverySize) {
    // An X server of the test's own, on the first display that no other server holds. Not told
    // to write its number to a pipe (-displayfd): a server that starts over writes it again, and
    // dies when the pipe is gone.
    QProcess server;
    QString display;
    for (int number = 100; display.isEmpty() && number < 200; ++number) {
        if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
            continue;
        server.start("Xvfb", {QString(":%1").arg(number), "-noreset", "-nolisten", "tcp", "-screen",
                              "0", "1024x768x24"});
        const QString socket = QString("/tmp/.X11-unix/X%1").arg(number);
        for (const QDeadlineTimer deadline(10000);
             !deadline.hasExpired() && !server.waitForFinished(50) && !QFileInfo::exists(socket);) {
        }
        if (server.state() == QProcess::Running && QFileInfo::exists(socket))
            display = QString(":%1").arg(number);
    }
    const auto stopServer = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    CompanionSession session;
    session.Unset("QT_QPA_PLATFORM");
    session.Unset("WAYLAND_DISPLAY");
    session.Set("DISPLAY", display);
    QProcess window;
    session.Start(window, GetParam().Program, {});
    const auto closeWindow = qScopeGuard([&] {
        window.kill();
        window.waitForFinished();
    });

    QString id;
    for (const QDeadlineTimer deadline(20000); id.isEmpty() && !deadline.hasExpired();
         QThread::msleep(50)) {
        const auto found = QRegularExpression(QString(R"((0x[0-9a-f]+) "%1)").arg(GetParam().Title))
                               .match(Ask(display, "xwininfo", {"-root", "-tree"}));
        if (found.hasMatch())
            id = found.captured(1);
    }
    ASSERT_FALSE(id.isEmpty()) << window.readAllStandardError().toStdString();
    EXPECT_TRUE(Ask(display, "xprop", {"-id", id, "WM_CLASS"})
                    .trimmed()
                    .endsWith(QString(", \"%1\"").arg(GetParam().Class)));
    // Read whole: xprop reads only the start of a long property unless told its length.
    const QString icons = Ask(display, "xprop", {"-len", "4000000", "-id", id, "_NET_WM_ICON"});
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icons.contains(QString("Icon (%1 x %1)").arg(size))) << size;
}

// The classes the menu entries name.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowSession,
    testing::Values(WindowCase{"Background",
                               QFileInfo(DAYVANE_WALLPAPER_PROGRAM).absolutePath() +
                                   "/dayvane-background",
                               "Dayvane Background", "com.tamrik.Dayvane.Background"},
                    WindowCase{"Main", DAYVANE_WINDOW_PROGRAM, "Tamrik Dayvane Generator",
                               "com.tamrik.Dayvane"}),
    [](const testing::TestParamInfo<WindowCase>& param) { return param.param.Name; });

} // namespace
} // namespace dayvane::test
