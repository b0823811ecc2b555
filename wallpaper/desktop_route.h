#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dayvane::wallpaper {

// The ways of setting a background that the companion program knows.
enum class Desktop { Gnome, Cinnamon, Mate, Plasma, Xfce, Sway, Lxqt, Portal };

// What the running session offers, as environment and file look-ups only: finding a route must
// stay cheap enough for the window's start-up.
struct Environment {
    std::function<std::optional<std::string>(const std::string& name)> Variable;
    std::function<bool(const std::string& path)> IsExecutable;
    // The names of the files in a folder; none when it does not exist.
    std::function<std::vector<std::string>(const std::string& folder)> FilesIn;
    std::function<std::string(const std::string& path)> ReadText;

    static Environment OfThisProcess();
};

struct Route {
    Desktop Kind;
    // The desktop as its users call it: "GNOME", "Budgie", "KDE Plasma"...
    std::string Name;
    // The program that sets the background; empty for the portal, reached over D-Bus.
    std::string Tool;

    bool operator==(const Route&) const = default;
};

// The route for the running desktop, found from XDG_CURRENT_DESKTOP and the tools installed;
// the desktop portal where no desktop of our own list is running. None when nothing can set it.
std::optional<Route> FindRoute(const Environment& environment);

// The route a desktop's name (as FindRoute gave it) stands for, for the daily refresh.
std::optional<Route> RouteNamed(const std::string& name);

// The status bar's hint for the wallpaper box when the route can be used.
std::string HintFor(const Route& route);

// The full path of a program found on PATH, empty when there is none.
std::string FindProgram(const Environment& environment, const std::string& program);

} // namespace dayvane::wallpaper
