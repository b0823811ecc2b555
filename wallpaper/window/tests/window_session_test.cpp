// The Dayvane Background window in a real X session: what the X server holds of it is what the
// desktop matches to the window's menu entry and shows in its task bar.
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

TEST(BackgroundWindowSession, TellsTheXServerItsClassAndItsIcon) {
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
    const QString program =
        QFileInfo(DAYVANE_WALLPAPER_PROGRAM).absolutePath() + "/dayvane-background";
    QProcess window;
    session.Start(window, program, {});
    const auto closeWindow = qScopeGuard([&] {
        window.kill();
        window.waitForFinished();
    });

    QString id;
    for (const QDeadlineTimer deadline(20000); id.isEmpty() && !deadline.hasExpired();
         QThread::msleep(50)) {
        const auto found = QRegularExpression(R"((0x[0-9a-f]+) "Dayvane Background")")
                               .match(Ask(display, "xwininfo", {"-root", "-tree"}));
        if (found.hasMatch())
            id = found.captured(1);
    }
    ASSERT_FALSE(id.isEmpty()) << window.readAllStandardError().toStdString();
    EXPECT_EQ(Ask(display, "xprop", {"-id", id, "WM_CLASS"}).trimmed(),
              "WM_CLASS(STRING) = \"dayvane-background\", \"com.tamrik.Dayvane.Background\"");
    EXPECT_TRUE(Ask(display, "xprop", {"-id", id, "_NET_WM_ICON"}).contains("Icon (32 x 32)"));
}

} // namespace
} // namespace dayvane::test
