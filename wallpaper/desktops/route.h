#pragma once

#include "platform/environment.h"

#include <optional>
#include <string>

namespace dayvane::wallpaper::desktops {

struct Family;

// The way of setting the running desktop's background.
struct Route {
    const Family* Desktops = nullptr;
    // The desktop as its users call it: "GNOME", "Budgie", "KDE Plasma"...
    std::string Name;
    // The program that sets the background; empty for the portal, reached over D-Bus.
    std::string Tool;

    bool operator==(const Route&) const = default;
};

// The route for the running desktop, found from XDG_CURRENT_DESKTOP and the tools installed;
// the desktop portal where no desktop of our own list is running. None when nothing can set it.
std::optional<Route> FindRoute(const platform::Environment& environment);

// The route a desktop's name (as FindRoute gave it) stands for, for the daily refresh.
std::optional<Route> RouteNamed(const std::string& name);

// The status bar's hint for the wallpaper box when the route can be used.
std::string HintFor(const Route& route);

} // namespace dayvane::wallpaper::desktops
