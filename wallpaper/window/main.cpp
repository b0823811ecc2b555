// dayvane-background: the Dayvane Background window. A program of its own, beside
// dayvane-wallpaper, which it runs for every change to the background: the window never loads
// the browser engine.
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/session/session_probe.h"
#include "wallpaper/window/background_window.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace dayvane::wallpaper;
    // A run of the companion that the window no longer reads goes on.
    std::signal(SIGPIPE, SIG_IGN);
    const dayvane::platform::Environment environment =
        dayvane::platform::Environment::OfThisProcess();
    if (!environment.Variable("QT_QPA_PLATFORM") && !session::WaylandAnswers(environment) &&
        !session::XAnswers(environment)) {
        std::fprintf(stderr, "%sThere is no display to show the Dayvane Background window on\n",
                     protocol::ComplaintPrefix.data());
        return protocol::Failed;
    }
    QApplication application(argc, argv);
    // The desktop matches the window to its menu entry by these: the X class, and Wayland's
    // application id.
    QApplication::setApplicationName(DAYVANE_BACKGROUND_ID);
    QGuiApplication::setDesktopFileName(DAYVANE_BACKGROUND_ID);
    Q_INIT_RESOURCE(background_window);
    // Every size a task bar, a switcher or a title bar asks for; pixel art, enlarged as it is.
    const QPixmap art(":/dayvane-background/icon.xpm");
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(art.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QApplication::setWindowIcon(icon);
    const QString companion =
        QCoreApplication::applicationDirPath() + "/" + QString::fromUtf8(protocol::Program);
    window::TBackground window(environment, {companion, {}});
    window.show();
    return QApplication::exec();
}
