/*
 * Turns the session's environment into a Route, and a saved name back into one. The names in
 * XDG_CURRENT_DESKTOP are tried in order against the families' lists; when none gives a usable
 * route, the families that can recognise a session without a name are asked, in the order of
 * All(). A Route only points at its Family, which has to outlive it.
 */
#include "wallpaper/desktops/route.h"

#include "wallpaper/desktops/family.h"

#include <algorithm>

namespace dayvane::wallpaper::desktops {

namespace {

std::string Lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Route RouteOf(const Family& family, const std::string& name) {
    return {&family, name, family.Tool};
}

// The family and the name of a desktop that XDG_CURRENT_DESKTOP names, compared without regard
// to case.
std::optional<Route> Named(const std::string& id) {
    for (const Family* family : All()) {
        for (const auto& [desktopId, name] : family->Desktops) {
            // The portal's id is empty; without this check an unset variable would match it and
            // skip its OfferedUnnamed test.
            if (!desktopId.empty() && desktopId == id)
                return RouteOf(*family, name);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Route> FindRoute(const platform::Environment& environment) {
    std::string ids = Lowered(environment.Variable("XDG_CURRENT_DESKTOP").value_or(""));
    // "ubuntu:GNOME" gives "ubuntu" at 0, then "gnome" at 7; start becomes 13, past the size of
    // 12, and ends the loop.
    for (std::size_t start = 0; start <= ids.size();) {
        const std::size_t end = std::min(ids.find(':', start), ids.size());
        const std::optional<Route> route = Named(ids.substr(start, end - start));
        start = end + 1;
        if (!route)
            continue;
        // A family with SetHere is taken without looking for its tool. Otherwise a missing tool
        // ends the search, leaving later names untried.
        if (route->Desktops->SetHere == nullptr &&
            platform::FindProgram(environment, route->Tool).empty())
            break; // the desktop's own tool is missing: only the portal may still serve
        return route;
    }
    for (const Family* family : All()) {
        if (family->OfferedUnnamed != nullptr && family->OfferedUnnamed(environment))
            return RouteOf(*family, family->Desktops.front().second);
    }
    return std::nullopt;
}

std::optional<Route> RouteNamed(const std::string& name) {
    for (const Family* family : All()) {
        for (const auto& desktop : family->Desktops) {
            if (desktop.second == name)
                return RouteOf(*family, name);
        }
    }
    return std::nullopt;
}

std::string HintFor(const Route& route) {
    if (route.Desktops->ThroughPortal())
        return "Sets the background through the desktop portal~~";
    return "Sets the " + route.Name + " background~~";
}

} // namespace dayvane::wallpaper::desktops
