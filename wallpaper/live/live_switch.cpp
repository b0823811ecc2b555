/*
 * Switches the live page between its two forms and follows the user's saved choice. On Plasma the
 * page travels as an address inside the backdrop a set gives, so nothing has to run; in a window
 * of ours it is a separate process, started as a service or detached, and found again by the
 * socket it listens on. No state is held in memory here: each call reads the settings, the state
 * file, the offer and the socket afresh. Turning on saves the choice before starting anything, and
 * turning off reads the old choice before overwriting it.
 */
#include "wallpaper/live/live_switch.h"

#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/desktops/live_offer.h"
#include "wallpaper/live/plasma_wallpaper.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/render/render_service.h"
#include "wallpaper/session/session_probe.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/settings.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::wallpaper::live {

namespace {

using Place = desktops::LiveOffer::Place;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Plasma counts as offered but not as a window of ours, so callers that start a process test this
// rather than Offered().
bool InAWindowOfOurs(const desktops::LiveOffer& offer) {
    return offer.Where == Place::DesktopWindow || offer.Where == Place::LayerShell;
}

// The user's choice kept as the window keeps the others; a settings file that cannot be read is
// replaced, as a save from the window replaces it.
void KeepChoice(const platform::Environment& environment, bool live) {
    // Starts as the defaults: when the read throws, the assignment is never made and these are
    // what is saved. Errors other than BrokenSettings pass to the caller, and nothing is written.
    state::BackgroundSettings settings;
    try {
        settings = state::ReadBackgroundSettings(environment);
    } catch (const state::BrokenSettings&) {
        // the defaults, with this choice
    }
    settings.Live = live;
    state::SaveBackgroundSettings(environment, settings);
}

// A state that cannot be read counts as no background set, so callers have one case to handle
// instead of two.
std::optional<state::State> LastState(const platform::Environment& environment) {
    try {
        return state::ReadState(state::Places::For(environment).StateFile);
    } catch (const std::exception&) {
        return std::nullopt; // the next set writes it anew
    }
}

// Settings that cannot be read count as not live, so nothing is started and no picture is put back
// on the strength of them.
bool Chosen(const platform::Environment& environment) {
    try {
        return state::ReadBackgroundSettings(environment).Live;
    } catch (const state::BrokenSettings&) {
        return false;
    }
}

// Ends what runs and what starts it. Where it was chosen and Plasma shows our wallpaper, its own
// picture wallpaper takes the last set's images back; never where the page was not live, as
// Plasma cannot say whether the user has chosen a background of their own since.
void End(const platform::Environment& environment, const protocol::StatusFunction& status,
         bool wasLive);

// The program of the live page: this one.
QString Program() {
    return QCoreApplication::applicationFilePath();
}

// Asks the socket for an answer rather than looking for its file, which can outlast the process
// that made it. An empty path means not running.
bool Runs(const platform::Environment& environment) {
    const std::filesystem::path socket = render::LiveSocketPath(environment);
    return !socket.empty() && session::LocalSocketAnswers(socket.string());
}

// Starts the live page as a service, or, where no user service manager answers, as a process of
// its own beside the session.
void Start(const platform::Environment& environment) {
    if (Runs(environment))
        return;
    // True means the service has taken the page on; starting the process below as well would make
    // a second one.
    if (refresh::StartLiveService(environment, Program()))
        return;
    QProcess process;
    process.setProgram(Program());
    process.setArguments({"--live", "run"});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached, so the page outlives this process, which may end as soon as the command is done.
    if (!process.startDetached())
        throw std::runtime_error("The live page could not be started: " +
                                 process.errorString().toStdString());
}

// The live page that runs, found by its socket, is asked to end: the process at the other end of
// a connection to it, which can only be the user's own.
void StopRunning(const platform::Environment& environment) {
    const std::filesystem::path socket = render::LiveSocketPath(environment);
    if (socket.empty())
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with the 108 bytes Linux gives sun_path, 107
    // characters fit and 108 are turned away. The copy below writes no zero itself and relies on
    // the address having been cleared.
    if (socket.string().size() >= sizeof address.sun_path)
        return;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    // The tests run left to right, so the peer's details are looked at only once the connection
    // has given them. A pid of 0 must not reach kill, which would signal this process's whole
    // group, and our own pid is left out too.
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid() &&
        peer.pid > 0 && peer.pid != getpid())
        kill(peer.pid, SIGTERM);
    if (fd >= 0)
        close(fd);
}

} // namespace

// The plain images are the answer from the first line on; each obstacle returns them unchanged, so
// a set goes ahead whatever happens to the live page.
screens::Backdrop OnTheDesktop(const state::State& next, const desktops::Route& route,
                               const month::SetRequest& request,
                               const platform::Environment& environment,
                               const protocol::StatusFunction& status) {
    screens::Backdrop backdrop = next.Shown();
    if (!request.Live || route.Desktops != &desktops::Plasma || next.Drawn.empty())
        return backdrop;
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment);
    if (offer.Where != Place::PlasmaWallpaper) {
        status(protocol::Warning(Text(offer.WhyNot)));
        return backdrop;
    }
    try {
        InstallPlasmaWallpaper(environment);
    } catch (const std::exception& error) {
        status(protocol::Warning("The page cannot live on the desktop, as its wallpaper could "
                                 "not be installed: " +
                                 Text(error.what())));
        return backdrop;
    }
    // Marks switched off become an empty list, which leaves them out of the address altogether.
    const render::Finish finish{
        request.CoverScreen, request.ShowToday, request.ReadableText,
        request.Marks ? QList<int>(next.EventDays.begin(), next.EventDays.end()) : QList<int>()};
    // The time of the set is part of the address, so drawing to the same file again at another
    // time still gives a different address.
    backdrop.LivePage = PlasmaPageAddress(next.Drawn, finish, next.SetAt);
    return backdrop;
}

void KeepTheLivePageGoing(const month::SetRequest& request,
                          const platform::Environment& environment,
                          const protocol::StatusFunction& status) {
    if (!request.Live || Runs(environment))
        return;
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment);
    if (!InAWindowOfOurs(offer)) {
        // Plasma arrives here offered and needs no process, so it returns without a word; only a
        // session with no offer is warned about.
        if (!offer.Offered())
            status(protocol::Warning(Text(offer.WhyNot)));
        return;
    }
    try {
        // Written before the start, so when only the start fails the page still has its entry for
        // the next login.
        refresh::WriteLiveAutostartEntry(environment, Program());
        Start(environment);
    } catch (const std::exception& error) {
        status(protocol::Warning("The background is set, but the live page could not be "
                                 "started: " +
                                 Text(error.what())));
    }
}

bool TurnLiveOn(const platform::Environment& environment, const protocol::StatusFunction& status) {
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment);
    if (!offer.Offered())
        throw std::runtime_error(offer.WhyNot);
    // Saved before anything starts, because the live page reads this setting and ends when it is
    // off.
    KeepChoice(environment, true);
    const bool set = LastState(environment).has_value();
    const QString shown = set ? "" : "; it shows once a background is set";
    if (offer.Where == Place::PlasmaWallpaper) {
        InstallPlasmaWallpaper(environment);
        status("The page is live on the " + Text(offer.Desktop) + " desktop" + shown);
        // Plasma gets the page's address from a set, so a refresh is asked for, but only where
        // there is a state to refresh.
        return set;
    }
    refresh::WriteLiveAutostartEntry(environment, Program());
    if (set)
        Start(environment);
    status("The page is live on the " + Text(offer.Desktop) + " desktop" + shown);
    // A window of ours reads the state itself once started, so no refresh has to follow.
    return false;
}

void TurnLiveOff(const platform::Environment& environment, const protocol::StatusFunction& status) {
    // Read before the choice is overwritten: afterwards it would be false each time, and Plasma
    // would not get its picture back.
    const bool was = Chosen(environment);
    KeepChoice(environment, false);
    End(environment, status, was);
    status("The page is a picture on the desktop again");
}

void StartLiveAtLogin(const platform::Environment& environment,
                      const protocol::StatusFunction& status) {
    // Ends quietly when the page is off or nothing is set. A failed start further down is raised
    // to the caller, unlike after a set.
    if (!Chosen(environment) || !LastState(environment).has_value())
        return;
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment);
    if (!offer.Offered())
        status(Text(offer.WhyNot));
    else if (InAWindowOfOurs(offer))
        Start(environment);
}

void EndLivePage(const platform::Environment& environment, const protocol::StatusFunction& status) {
    // The choice is read but not changed, so the next set finds it still on.
    End(environment, status, Chosen(environment));
}

namespace {

void End(const platform::Environment& environment, const protocol::StatusFunction& status,
         bool wasLive) {
    // Two steps for the two ways of starting: the service first, then whatever still answers on
    // the socket, such as a detached process.
    refresh::EndLiveService(environment);
    StopRunning(environment);
    // A page that was not live leaves this empty, which empties the route too and ends the
    // function before the desktop is touched.
    const std::optional<state::State> last = wasLive ? LastState(environment) : std::nullopt;
    const std::optional<desktops::Route> route =
        last ? desktops::RouteNamed(last->Desktop) : std::nullopt;
    if (!route || route->Desktops != &desktops::Plasma)
        return;
    try {
        // These are the images alone; the page's address is added only in OnTheDesktop, so setting
        // them takes the live page off.
        desktops::SetBackground(*route, last->Shown());
    } catch (const std::exception& error) {
        status(protocol::Warning("KDE Plasma could not be given the picture back: " +
                                 Text(error.what())));
    }
}

} // namespace

} // namespace dayvane::wallpaper::live
