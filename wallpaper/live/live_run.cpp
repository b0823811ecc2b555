#include "wallpaper/live/live_run.h"

#include "platform/clock.h"
#include "wallpaper/live/live_desktop.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/render/engine_session.h"
#include "wallpaper/render/render_service.h"
#include "wallpaper/wayland/layer_shell_window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace dayvane::wallpaper::live {

namespace {

using Place = desktops::LiveOffer::Place;

// Where the socket is, for the signal's handler, which may do little: take it away and end.
char socketPath[108] = {};

extern "C" void EndOnSignal(int) {
    if (socketPath[0] != '\0')
        unlink(socketPath);
    _exit(protocol::Done);
}

} // namespace

desktops::LiveOffer PrepareLiveSession(const platform::Environment& environment) {
    // glibc gives each thread that allocates an arena of its own; the engine runs dozens of
    // threads, whose arenas held a third of the process's memory while it waits.
    mallopt(M_ARENA_MAX, 2);
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment);
    // The engine as on a small device: its caches of decoded pictures bounded to an eighth,
    // which each page loaded anew would otherwise fill up to half a gigabyte.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --log-level=3 --single-process --enable-low-end-device-mode", 0);
    render::PrepareEngineSession(environment, false);
    if (offer.Where == Place::LayerShell) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        wayland::LayerShellWindow::PrepareApplication();
    } else if (offer.Where == Place::DesktopWindow) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    return offer;
}

int RunLivePage(const platform::Environment& environment, const desktops::LiveOffer& offer,
                const protocol::StatusFunction& status) {
    if (offer.Where == Place::PlasmaWallpaper)
        throw std::runtime_error("KDE Plasma shows the live page itself, through a wallpaper of "
                                 "ours: --live on gives it");
    if (!offer.Offered())
        throw std::runtime_error(offer.WhyNot);
    // Its windows come and go with the screens: the last one closing is no end.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    LiveDesktop desktop(environment,
                        offer.Where == Place::LayerShell ? Placement::LayerShell
                                                         : Placement::DesktopWindow,
                        QCoreApplication::applicationFilePath());
    QString why;
    QObject::connect(
        &desktop, &LiveDesktop::Ended, qApp,
        [&why](const QString& said) {
            why = said;
            QCoreApplication::exit(protocol::Done);
        },
        Qt::QueuedConnection);
    // A fresh start of this program, which takes the same place.
    QObject::connect(&desktop, &LiveDesktop::Worn, qApp, [] {
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        std::vector<std::string> arguments = {program, "--live", "run"};
        if (platform::ClockShifted()) {
            const std::time_t now = std::chrono::system_clock::to_time_t(platform::Now());
            arguments.insert(
                arguments.end(),
                {"--clock",
                 QDateTime::fromSecsSinceEpoch(now).toString(Qt::ISODate).toStdString()});
        }
        std::vector<char*> pointers;
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        if (socketPath[0] != '\0')
            unlink(socketPath);
        execv(program.c_str(), pointers.data());
    });
    desktop.Start();
    const std::string socket = render::LiveSocketPath(environment).string();
    socket.copy(socketPath, sizeof socketPath - 1);
    std::signal(SIGTERM, EndOnSignal);
    std::signal(SIGINT, EndOnSignal);
    status("The page is live on the " + QString::fromStdString(offer.Desktop) + " desktop");
    QCoreApplication::exec();
    if (!why.isEmpty())
        status(why);
    return protocol::Done;
}

} // namespace dayvane::wallpaper::live
