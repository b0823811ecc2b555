/*
 * Decides whether the page can live on the running desktop, in two steps. ReadLiveFacts asks the
 * session, and OfferLive turns those facts into a place or a sentence of refusal without asking
 * anything more. Both choose by the family's address, so they must agree on which facts a family
 * needs: a fact that was not asked for stays false and reads as a lack.
 */
#include "wallpaper/desktops/live_offer.h"

#include "wallpaper/desktops/family.h"
#include "wallpaper/session/session_probe.h"
#include "wallpaper/wayland/compositor.h"

#include <algorithm>
#include <sstream>

namespace dayvane::wallpaper::desktops {

namespace {

// Where Debian's Qt 5 keeps its QML modules, and where a user's QML2_IMPORT_PATH adds some.
bool HasQml5Module(const platform::Environment& environment, const std::string& module) {
    // The architecture macro must be a string literal, since it is joined to its neighbours at
    // compile time.
    std::vector<std::string> folders = {"/usr/lib/" DAYVANE_LIBRARY_ARCHITECTURE "/qt5/qml",
                                        "/usr/lib/qt5/qml"};
    std::istringstream added(environment.Variable("QML2_IMPORT_PATH").value_or(""));
    for (std::string folder; std::getline(added, folder, ':');) {
        // A leading or doubled colon gives an empty piece, which would become a path from the
        // root, such as /QtWebEngine.
        if (!folder.empty())
            folders.push_back(folder);
    }
    return std::ranges::any_of(folders, [&](const std::string& folder) {
        const std::vector<std::string> files = environment.FilesIn(folder + "/" + module);
        // A folder of the right name is not enough: the qmldir file is what makes it a QML module.
        return std::ranges::find(files, "qmldir") != files.end();
    });
}

// The families whose live page would be a window on the X display; ReadLiveFacts puts its X
// questions for these alone.
bool OnlyOfX(const Route& route) {
    return route.Desktops == &XRoot || route.Desktops == &Xfce;
}

LiveOffer Not(const std::string& desktop, const std::string& why) {
    return {LiveOffer::Place::None, desktop, why};
}

// On X: a window manager that keeps a desktop window beneath every other, and no other
// program's desktop above it.
LiveOffer OnX(const LiveFacts& facts, const std::string& desktop) {
    // This comes first because OnX is filled only when X is true; without it, a silent display
    // would be reported as one without a window manager.
    if (!facts.X)
        return Not(desktop, "The live page needs the X display, which does not answer here, so "
                            "the page stays a picture.");
    const std::string& manager = facts.OnX.WindowManager;
    if (manager.empty())
        return Not(desktop, "No window manager runs on this X display to keep the page beneath "
                            "the other windows, so it stays a picture; with one such as "
                            "openbox it could live there.");
    if (manager == "i3")
        return Not("i3", "i3 floats a desktop window above its tiled windows, so the page stays "
                         "a picture there.");
    if (!facts.OnX.OtherDesktop.empty())
        return Not(desktop, facts.OnX.OtherDesktop +
                                " draws its own desktop above any program's window, so the page "
                                "stays a picture; with that desktop turned off it could live "
                                "there.");
    // The manager's name stands in for the route's here, so under openbox the offer's Desktop is
    // "openbox".
    return {LiveOffer::Place::DesktopWindow, manager, ""};
}

} // namespace

LiveFacts ReadLiveFacts(const platform::Environment& environment) {
    LiveFacts facts;
    facts.Desktop = FindRoute(environment);
    // The other facts keep their defaults, and OfferLive answers from the missing route alone.
    if (!facts.Desktop)
        return facts;
    if (facts.Desktop->Desktops == &Sway) {
        // The compositor is asked for its layer shell only once Wayland has answered.
        facts.LayerShell =
            session::WaylandAnswers(environment) &&
            wayland::OffersLayerShell(environment.Variable("WAYLAND_DISPLAY").value_or(""));
    } else if (OnlyOfX(*facts.Desktop)) {
        // An X display that answers beside a Wayland one, as Xwayland does, counts as no X
        // display, and its window manager is not read.
        facts.X = session::XAnswers(environment) && !session::WaylandAnswers(environment);
        if (facts.X) {
            try {
                // If this raises, OnX keeps its defaults and X turns false, so the user is told
                // that the display does not answer.
                facts.OnX = x11::ReadDisplayDesktop(environment.Variable("DISPLAY").value_or(""));
            } catch (const std::runtime_error&) {
                facts.X = false; // gone between the two questions
            }
        }
    } else if (facts.Desktop->Desktops == &Plasma) {
        facts.PlasmaWebEngine = HasQml5Module(environment, "QtWebEngine");
    }
    return facts;
}

LiveOffer OfferLive(const LiveFacts& facts) {
    // The route is dereferenced below, so its absence must be dealt with first.
    if (!facts.Desktop)
        return Not("", "No way to set the background was found on this desktop, nor to show "
                       "the page live there.");
    const Route& route = *facts.Desktop;
    const std::string& name = route.Name;
    const Family* family = route.Desktops;
    if (family == &XRoot)
        return OnX(facts, name);
    // This must stand before the general Xfce case, whose call to OnX would give a less particular
    // sentence for the same facts. It tests X too, so a display that does not answer falls through
    // to OnX and its own reason.
    if (family == &Xfce && facts.X && !facts.OnX.OtherDesktop.empty())
        return Not(name, "Xfce's desktop (xfdesktop) draws above any program's window, so the "
                         "page stays a picture; with the desktop turned off in Xfce's session "
                         "settings it could live there.");
    if (family == &Xfce)
        return OnX(facts, name);
    if (family == &Sway) {
        if (facts.LayerShell)
            return {LiveOffer::Place::LayerShell, name, ""};
        return Not(name, "This compositor does not offer the layer shell (zwlr_layer_shell_v1) "
                         "that the live page needs, so it stays a picture.");
    }
    if (family == &Plasma) {
        // Plasma's offer rests on the QML module alone; whether the wallpaper itself is installed
        // is not asked here.
        if (facts.PlasmaWebEngine)
            return {LiveOffer::Place::PlasmaWallpaper, name, ""};
        return Not(name, "KDE Plasma can show the page live once the package "
                         "qml-module-qtwebengine is installed; until then it stays a picture.");
    }
    if (family == &Lxqt)
        return Not(name, "LXQt's desktop (pcmanfm-qt) draws above any program's window, so the "
                         "page stays a picture.");
    // The families not matched by this point share the last answer, which puts the desktop's own
    // name into the sentence. A new family that could show the page needs its own case above that.
    if (family == &Portal)
        return Not(name, "This desktop takes its background through the desktop portal, which "
                         "lets no program draw beneath its windows, so the page stays a "
                         "picture.");
    // GNOME and its kin, Cinnamon, MATE.
    return Not(name, name +
                         " draws its own desktop above any program's window, so the page "
                         "stays a picture; only an extension of " +
                         name + "'s own could show it live.");
}

} // namespace dayvane::wallpaper::desktops
