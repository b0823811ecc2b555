/*
 * Runs FindRoute on made-up sessions and checks the family, name and tool it picks, and the hint
 * that goes with them. A Session keeps variables, program paths and portal files in memory, and
 * ToEnvironment turns them into the callbacks of an Environment, so a case can describe a desktop
 * that is not running. Each RouteCase pairs a session with the route expected, or with nullopt and
 * an empty hint where there is to be none.
 */
#include "wallpaper/desktops/family.h"
#include "wallpaper/desktops/route.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dayvane::wallpaper {

void PrintTo(const desktops::Route& route, std::ostream* out) {
    *out << route.Name << " by " << (route.Tool.empty() ? "D-Bus" : route.Tool);
}

namespace {

// A session described by its variables, the programs on its PATH and its portal backends.
struct Session {
    std::map<std::string, std::string> Variables;
    // Full paths, matched as whole strings: a program counts as installed only in the folder
    // written here.
    std::set<std::string> Programs;
    std::map<std::string, std::string> Portals; // file name -> contents

    // The callbacks hold a pointer to this Session and read it when called, so it has to outlive
    // the Environment; the test's parameter does.
    platform::Environment ToEnvironment() const {
        return {
            [this](const std::string& name) -> std::optional<std::string> {
                const auto found = Variables.find(name);
                return found == Variables.end() ? std::nullopt : std::optional(found->second);
            },
            [this](const std::string& path) { return Programs.contains(path); },
            [this](const std::string& folder) {
                std::vector<std::string> names;
                // Any other folder lists as empty, so the portals are found only under this exact
                // path.
                if (folder == "/usr/share/xdg-desktop-portal/portals")
                    for (const auto& [name, text] : Portals)
                        names.push_back(name);
                return names;
            },
            [this](const std::string& path) {
                // Only the file name is looked up:
                // /usr/share/xdg-desktop-portal/portals/wlr.portal finds wlr.portal. Without a
                // slash, npos + 1 wraps to 0 and the whole path is the name.
                const auto slash = path.rfind('/');
                const auto found = Portals.find(path.substr(slash + 1));
                return found == Portals.end() ? std::string() : found->second;
            },
        };
    }
};

const std::set<std::string> AllTools = {
    "/usr/bin/gsettings", "/usr/bin/plasma-apply-wallpaperimage", "/usr/bin/xfconf-query",
    "/usr/bin/swaymsg", "/usr/bin/pcmanfm-qt"};
// The wallpaper interface stands second in the list, so a check of the first entry alone would
// miss it.
const std::string GnomePortal =
    "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gnome\n"
    "Interfaces=org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.Wallpaper;\n";
const std::string WlrPortal = "[portal]\nInterfaces=org.freedesktop.impl.portal.Screenshot;\n";

struct RouteCase {
    const char* Name;
    Session Given;
    std::optional<desktops::Route> Expected;
    const char* Hint;
};

// Found by GoogleTest through the argument's namespace; a failure then shows the case's name and
// not the bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.Name;
}

class FindRouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(FindRouteTest, FollowsTheDesktopAndWhatIsInstalled) {
    const auto route = desktops::FindRoute(GetParam().Given.ToEnvironment());
    EXPECT_EQ(route, GetParam().Expected);
    EXPECT_EQ(route ? desktops::HintFor(*route) : "", GetParam().Hint);
    if (route) {
        // RouteNamed is given no environment, so the name alone has to lead back to an equal
        // route.
        EXPECT_EQ(desktops::RouteNamed(route->Name), route);
    }
}

// No portals, display or session bus are given, and of the two PATH folders AllTools fills only
// the second.
Session On(const char* desktop, std::set<std::string> programs = AllTools) {
    return {{{"XDG_CURRENT_DESKTOP", desktop}, {"PATH", "/usr/local/bin:/usr/bin"}},
            std::move(programs),
            {}};
}

// XDG_CURRENT_DESKTOP may list several names: Budgie:GNOME is shown as Budgie, while ubuntu:GNOME
// passes over ubuntu and is shown as GNOME. Openbox and i3 are given no DISPLAY, so a window
// manager known by name is accepted without one. The cases after the portal's own each take away
// one thing it needs: first the wallpaper interface, then the bus address.
INSTANTIATE_TEST_SUITE_P(
    Desktops, FindRouteTest,
    testing::Values(
        RouteCase{"GNOME", On("GNOME"), desktops::Route{&desktops::Gnome, "GNOME", "gsettings"},
                  "Sets the GNOME background~~"},
        RouteCase{"Ubuntu's GNOME", On("ubuntu:GNOME"),
                  desktops::Route{&desktops::Gnome, "GNOME", "gsettings"},
                  "Sets the GNOME background~~"},
        RouteCase{"Budgie", On("Budgie:GNOME"),
                  desktops::Route{&desktops::Gnome, "Budgie", "gsettings"},
                  "Sets the Budgie background~~"},
        RouteCase{"Unity", On("Unity"), desktops::Route{&desktops::Gnome, "Unity", "gsettings"},
                  "Sets the Unity background~~"},
        RouteCase{"Pantheon", On("Pantheon"),
                  desktops::Route{&desktops::Gnome, "Pantheon", "gsettings"},
                  "Sets the Pantheon background~~"},
        RouteCase{"Cinnamon", On("X-Cinnamon"),
                  desktops::Route{&desktops::Cinnamon, "Cinnamon", "gsettings"},
                  "Sets the Cinnamon background~~"},
        RouteCase{"MATE", On("MATE"), desktops::Route{&desktops::Mate, "MATE", "gsettings"},
                  "Sets the MATE background~~"},
        RouteCase{"Plasma", On("KDE"),
                  desktops::Route{&desktops::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
                  "Sets the KDE Plasma background~~"},
        RouteCase{"Xfce", On("XFCE"), desktops::Route{&desktops::Xfce, "Xfce", "xfconf-query"},
                  "Sets the Xfce background~~"},
        RouteCase{"sway", On("sway"), desktops::Route{&desktops::Sway, "sway", "swaymsg"},
                  "Sets the sway background~~"},
        RouteCase{"LXQt", On("LXQt"), desktops::Route{&desktops::Lxqt, "LXQt", "pcmanfm-qt"},
                  "Sets the LXQt background~~"},
        RouteCase{"GNOME without gsettings", On("GNOME", {}), std::nullopt, ""},
        // This program sets the X root's picture: no tool of the desktop is needed.
        RouteCase{"openbox", On("openbox", {}), desktops::Route{&desktops::XRoot, "Openbox", ""},
                  "Sets the Openbox background~~"},
        RouteCase{"i3", On("i3", {}), desktops::Route{&desktops::XRoot, "i3", ""},
                  "Sets the i3 background~~"},
        RouteCase{"a tool in /usr/local/bin",
                  On("KDE", {"/usr/local/bin/plasma-apply-wallpaperimage"}),
                  desktops::Route{&desktops::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
                  "Sets the KDE Plasma background~~"},
        RouteCase{"another wlroots compositor with sway's socket",
                  Session{{{"XDG_CURRENT_DESKTOP", "river"},
                           {"SWAYSOCK", "/run/user/1000/sway-ipc.sock"},
                           {"PATH", "/usr/bin"}},
                          AllTools,
                          {}},
                  desktops::Route{&desktops::Sway, "sway", "swaymsg"},
                  "Sets the sway background~~"},
        RouteCase{"an unknown desktop with a wallpaper portal",
                  Session{{{"XDG_CURRENT_DESKTOP", "Hyprland"},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}},
                          {},
                          {{"gnome.portal", GnomePortal}, {"wlr.portal", WlrPortal}}},
                  desktops::Route{&desktops::Portal, "desktop portal", ""},
                  "Sets the background through the desktop portal~~"},
        RouteCase{"a portal without the wallpaper interface",
                  Session{{{"XDG_CURRENT_DESKTOP", "Hyprland"},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}},
                          {},
                          {{"wlr.portal", WlrPortal}}},
                  std::nullopt, ""},
        RouteCase{
            "a portal but no session bus",
            Session{{{"XDG_CURRENT_DESKTOP", "Hyprland"}}, {}, {{"gnome.portal", GnomePortal}}},
            std::nullopt, ""},
        RouteCase{"no desktop at all", Session{}, std::nullopt, ""}),
    [](const testing::TestParamInfo<RouteCase>& param) {
        // GoogleTest needs each of these names to be unique and free of spaces and punctuation:
        // Ubuntu's GNOME becomes Ubuntu_s_GNOME, so two names that differ only in punctuation
        // would clash.
        std::string name;
        for (const char c : std::string(param.param.Name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// XRoot's list has an entry with an empty desktop name, shown as "X root window". RouteNamed goes
// by the name shown, so the empty string must not find that entry.
TEST(RouteNamed, KnowsNoDesktopThatFindRouteNeverGives) {
    EXPECT_EQ(desktops::RouteNamed("Windows"), std::nullopt);
    EXPECT_EQ(desktops::RouteNamed(""), std::nullopt);
}

} // namespace
} // namespace dayvane::wallpaper
