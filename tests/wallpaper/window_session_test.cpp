// The Dayvane Background window in a real X session: what the X server holds of it is what the
// desktop matches to the window's menu entry and shows in its task bar.
#include "tests/wallpaper/companion.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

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
    // An X server of the test's own, which says the display it took.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    QProcess server;
    server.setChildProcessModifier([&] { close(ready[0]); });
    server.start("Xvfb", {"-displayfd", QString::number(ready[1]), "-nolisten", "tcp", "-screen",
                          "0", "1024x768x24"});
    close(ready[1]);
    const auto stopServer = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    char number[16] = {};
    ASSERT_GT(read(ready[0], number, sizeof number - 1), 0) << "Xvfb did not start";
    close(ready[0]);
    const QString display = ":" + QString::fromLatin1(number).trimmed();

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
