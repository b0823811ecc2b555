/*
 * Decides how the running session's background can be set. FindRoute tries the desktops named in
 * XDG_CURRENT_DESKTOP, then sway's socket, then the portal, and returns nothing when none fits. It
 * looks at the session only through the functions of an Environment, which OfThisProcess binds to
 * the real variables and files. RouteNamed goes from a route's name back to the route, without
 * looking at the session.
 */
#include "wallpaper/desktop_route.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper {

namespace {

// Desktops by the names they give in XDG_CURRENT_DESKTOP, compared without regard to case.
struct KnownDesktop {
    // Must be lower case, as it is compared with the lowered variable.
    const char* Id;
    Desktop Kind;
    // Also the key RouteNamed looks up, so it must stay unique in the table.
    const char* Name;
    const char* Tool;
};

// The size must match the rows: a spare one would hold null pointers, which the look-ups would
// compare with strings.
constexpr std::array<KnownDesktop, 10> KnownDesktops = {{
    {"gnome", Desktop::Gnome, "GNOME", "gsettings"},
    {"unity", Desktop::Gnome, "Unity", "gsettings"},
    {"budgie", Desktop::Gnome, "Budgie", "gsettings"},
    {"pantheon", Desktop::Gnome, "Pantheon", "gsettings"},
    {"x-cinnamon", Desktop::Cinnamon, "Cinnamon", "gsettings"},
    {"mate", Desktop::Mate, "MATE", "gsettings"},
    {"kde", Desktop::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
    {"xfce", Desktop::Xfce, "Xfce", "xfconf-query"},
    {"sway", Desktop::Sway, "sway", "swaymsg"},
    {"lxqt", Desktop::Lxqt, "LXQt", "pcmanfm-qt"},
}};

constexpr const char* PortalName = "desktop portal";
constexpr const char* PortalsFolder = "/usr/share/xdg-desktop-portal/portals";
constexpr const char* PortalWallpaperInterface = "org.freedesktop.impl.portal.Wallpaper";

std::string Lowered(std::string text) {
    // The unsigned char matters: std::tolower is undefined for negative values other than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Without a string stream: the window finds its route at start-up, where a stream's locale
// would cost more than all the rest.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < text.size();) {
        // With no separator left, find() gives npos and min() makes it the end of the text. "a::b"
        // gives "a", "" and "b"; "a:" gives just "a".
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A portal backend installed with the wallpaper interface, and a session bus to reach it on.
bool PortalOffersWallpaper(const Environment& environment) {
    const bool hasBus = environment.Variable("DBUS_SESSION_BUS_ADDRESS").has_value() ||
                        environment.Variable("XDG_RUNTIME_DIR").has_value();
    if (!hasBus)
        return false;
    const std::vector<std::string> files = environment.FilesIn(PortalsFolder);
    return std::ranges::any_of(files, [&](const std::string& file) {
        return file.ends_with(".portal") &&
               environment.ReadText(std::string(PortalsFolder) + "/" + file)
                       .find(PortalWallpaperInterface) != std::string::npos;
    });
}

} // namespace

Environment Environment::OfThisProcess() {
    return {
        [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            // A variable set to nothing counts as unset, so the callers' value_or() defaults apply
            // to both.
            if (value == nullptr || *value == '\0')
                return std::nullopt;
            return std::string(value);
        },
        [](const std::string& path) {
            struct stat status {};
            // A folder can carry the execute bit too, hence the test for a regular file.
            return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                   ::access(path.c_str(), X_OK) == 0;
        },
        [](const std::string& folder) {
            std::vector<std::string> names;
            std::error_code error;
            // The error_code forms report failure without throwing: a missing folder ends the loop
            // at once and gives no names.
            for (std::filesystem::directory_iterator entry(folder, error), end;
                 !error && entry != end; entry.increment(error))
                names.push_back(entry->path().filename().string());
            return names;
        },
        [](const std::string& path) {
            // A file that cannot be opened reads as empty text.
            std::ifstream file(path);
            return std::string(std::istreambuf_iterator<char>(file), {});
        },
    };
}

std::string FindProgram(const Environment& environment, const std::string& program) {
    const std::string path = environment.Variable("PATH").value_or("/usr/bin:/bin");
    for (const std::string& folder : Split(path, ':')) {
        // An empty entry in PATH stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (environment.IsExecutable(candidate))
            return candidate;
    }
    return {};
}

std::optional<Route> FindRoute(const Environment& environment) {
    const std::string current = environment.Variable("XDG_CURRENT_DESKTOP").value_or("");
    for (const std::string& id : Split(Lowered(current), ':')) {
        // "ubuntu:GNOME" arrives as "ubuntu", which is not in the table and is passed over, then
        // "gnome", which gives the gsettings route.
        const auto known = std::ranges::find(KnownDesktops, id, &KnownDesktop::Id);
        if (known == KnownDesktops.end())
            continue;
        if (FindProgram(environment, known->Tool).empty())
            break; // the desktop's own tool is missing: only the portal may still serve
        return Route{known->Kind, known->Name, known->Tool};
    }
    // Other wlroots compositors that speak sway's protocol say so by its socket.
    if (environment.Variable("SWAYSOCK") && !FindProgram(environment, "swaymsg").empty())
        return Route{Desktop::Sway, "sway", "swaymsg"};
    if (PortalOffersWallpaper(environment))
        return Route{Desktop::Portal, PortalName, ""};
    return std::nullopt;
}

// Does not check that the tool is still installed. The name must match exactly, case included.
std::optional<Route> RouteNamed(const std::string& name) {
    if (name == PortalName)
        return Route{Desktop::Portal, PortalName, ""};
    const auto known = std::ranges::find_if(
        KnownDesktops, [&](const KnownDesktop& desktop) { return desktop.Name == name; });
    if (known == KnownDesktops.end())
        return std::nullopt;
    return Route{known->Kind, known->Name, known->Tool};
}

std::string HintFor(const Route& route) {
    if (route.Kind == Desktop::Portal)
        return "Sets the background through the desktop portal~~";
    return "Sets the " + route.Name + " background~~";
}

} // namespace dayvane::wallpaper
