#pragma once

#include "platform/environment.h"
#include "wallpaper/desktops/route.h"
#include "wallpaper/x11/window_manager.h"

#include <optional>
#include <string>

namespace dayvane::wallpaper::desktops {

// Where the page can live on the running desktop, its messages under the pointer, and where it
// cannot, why, in one sentence for the user.
struct LiveOffer {
    enum class Place {
        None,
        DesktopWindow,   // an X window manager's desktop-type window, beneath every other
        LayerShell,      // a wlroots compositor's bottom layer
        PlasmaWallpaper, // a wallpaper of ours in KDE Plasma
    };
    Place Where = Place::None;
    // The desktop as its users call it.
    std::string Desktop;
    // Why not, and what would make it possible, where Where is None.
    std::string WhyNot;

    bool Offered() const { return Where != Place::None; }
};

// What the session shows that the offer turns on.
struct LiveFacts {
    std::optional<desktops::Route> Desktop;
    // The compositor offers wlroots' layer shell.
    bool LayerShell = false;
    // The X display answers, and what runs on it.
    bool X = false;
    x11::DisplayDesktop OnX;
    // KDE Plasma's Qt 5 can show a web page in a wallpaper (qml-module-qtwebengine).
    bool PlasmaWebEngine = false;
};

// Asks the session: its route, and only what that route's desktop needs asked (the X display's
// window manager, the compositor's globals, Plasma's QML modules). Cheap enough for a window's
// start-up.
LiveFacts ReadLiveFacts(const platform::Environment& environment);

LiveOffer OfferLive(const LiveFacts& facts);

inline LiveOffer FindLiveOffer(const platform::Environment& environment) {
    return OfferLive(ReadLiveFacts(environment));
}

} // namespace dayvane::wallpaper::desktops
