/*
 * Checks which route FindRoute picks for a described session, and that a route it finds can be
 * looked up again by name. A Session holds plain maps and sets and turns them into the callbacks
 * of an Environment, so a case describes its machine as data. Each row of the table becomes one
 * parameterised test that compares the route and its hint; a last test tries names that belong to
 * no route.
 */
#include "wallpaper/client/route.h"
#include "wallpaper/desktops/family.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dayvane::wallpaper {

// googletest finds this by argument-dependent lookup, so it has to stay in Route's namespace and
// outside the unnamed one below. An empty Tool means that no program is run, as for the portal
// route.
void PrintTo(const Route& route, std::ostream* out) {
    *out << route.Name << " by " << (route.Tool.empty() ? "D-Bus" : route.Tool);
}

namespace {

// A session described by its variables, the programs on its PATH and its portal backends.
struct Session {
    std::map<std::string, std::string> Variables;
    std::set<std::string> Programs;
    std::map<std::string, std::string> Portals; // file name -> contents

    // The callbacks capture this, so the Session must outlive the Environment made from it. In the
    // test it does, because GetParam() refers to a parameter that lives as long as the test.
    platform::Environment ToEnvironment() const {
        return {
            [this](const std::string& name) -> std::optional<std::string> {
                const auto found = Variables.find(name);
                // An absent variable gives nullopt, which stays distinct from one that is set but
                // empty.
                return found == Variables.end() ? std::nullopt : std::optional(found->second);
            },
            [this](const std::string& path) { return Programs.contains(path); },
            [this](const std::string& folder) {
                std::vector<std::string> names;
                // Portal files exist in this folder alone; listing another folder gives no names.
                if (folder == "/usr/share/xdg-desktop-portal/portals")
                    for (const auto& [name, text] : Portals)
                        names.push_back(name);
                return names;
            },
            [this](const std::string& path) {
                // The portal map is keyed by bare file name, so a path ending in
                // /portals/gnome.portal is looked up as gnome.portal. A path without a slash also
                // works: npos + 1 wraps to 0 and the whole string is the key.
                const auto slash = path.rfind('/');
                const auto found = Portals.find(path.substr(slash + 1));
                return found == Portals.end() ? std::string() : found->second;
            },
        };
    }
};

// Full paths, because the Programs lookup compares whole strings: a tool counts as installed only
// under the exact folder named here.
const std::set<std::string> AllTools = {
    "/usr/bin/gsettings", "/usr/bin/plasma-apply-wallpaperimage", "/usr/bin/xfconf-query",
    "/usr/bin/swaymsg", "/usr/bin/pcmanfm-qt"};
const std::string GnomePortal =
    "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gnome\n"
    "Interfaces=org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.Wallpaper;\n";
// Offers Screenshot but not Wallpaper, so a session with this backend alone must end without a
// route.
const std::string WlrPortal = "[portal]\nInterfaces=org.freedesktop.impl.portal.Screenshot;\n";

// A row that expects no route has nullopt for Expected and an empty Hint.
struct RouteCase {
    const char* Name;
    Session Given;
    std::optional<Route> Expected;
    const char* Hint;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.Name;
}

class FindRouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(FindRouteTest, FollowsTheDesktopAndWhatIsInstalled) {
    const auto route = FindRoute(GetParam().Given.ToEnvironment());
    EXPECT_EQ(route, GetParam().Expected);
    // HintFor needs a route, so a missing one is compared as an empty hint.
    EXPECT_EQ(route ? HintFor(*route) : "", GetParam().Hint);
    if (route) {
        // The name alone must bring back the whole route. Budgie and GNOME share a command family
        // and a tool, so their names are what tells them apart.
        EXPECT_EQ(RouteNamed(route->Name), route);
    }
}

// Gives neither portals nor a session bus, so a row that takes the tools away, such as GNOME
// without gsettings, has no portal to fall back on.
Session On(const char* desktop, std::set<std::string> programs = AllTools) {
    return {{{"XDG_CURRENT_DESKTOP", desktop}, {"PATH", "/usr/local/bin:/usr/bin"}},
            std::move(programs),
            {}};
}

// XDG_CURRENT_DESKTOP may list several names parted by colons: ubuntu:GNOME is expected as GNOME,
// while Budgie:GNOME keeps the name Budgie but uses the GNOME family. The river row shows that
// SWAYSOCK is enough for the sway route under a desktop name that is not sway's.
INSTANTIATE_TEST_SUITE_P(
    Desktops, FindRouteTest,
    testing::Values(
        RouteCase{"GNOME", On("GNOME"), Route{&desktops::Gnome, "GNOME", "gsettings"},
                  "Sets the GNOME background~~"},
        RouteCase{"Ubuntu's GNOME", On("ubuntu:GNOME"),
                  Route{&desktops::Gnome, "GNOME", "gsettings"}, "Sets the GNOME background~~"},
        RouteCase{"Budgie", On("Budgie:GNOME"), Route{&desktops::Gnome, "Budgie", "gsettings"},
                  "Sets the Budgie background~~"},
        RouteCase{"Unity", On("Unity"), Route{&desktops::Gnome, "Unity", "gsettings"},
                  "Sets the Unity background~~"},
        RouteCase{"Pantheon", On("Pantheon"), Route{&desktops::Gnome, "Pantheon", "gsettings"},
                  "Sets the Pantheon background~~"},
        RouteCase{"Cinnamon", On("X-Cinnamon"), Route{&desktops::Cinnamon, "Cinnamon", "gsettings"},
                  "Sets the Cinnamon background~~"},
        RouteCase{"MATE", On("MATE"), Route{&desktops::Mate, "MATE", "gsettings"},
                  "Sets the MATE background~~"},
        RouteCase{"Plasma", On("KDE"),
                  Route{&desktops::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
                  "Sets the KDE Plasma background~~"},
        RouteCase{"Xfce", On("XFCE"), Route{&desktops::Xfce, "Xfce", "xfconf-query"},
                  "Sets the Xfce background~~"},
        RouteCase{"sway", On("sway"), Route{&desktops::Sway, "sway", "swaymsg"},
                  "Sets the sway background~~"},
        RouteCase{"LXQt", On("LXQt"), Route{&desktops::Lxqt, "LXQt", "pcmanfm-qt"},
                  "Sets the LXQt background~~"},
        RouteCase{"GNOME without gsettings", On("GNOME", {}), std::nullopt, ""},
        RouteCase{"a tool in /usr/local/bin",
                  On("KDE", {"/usr/local/bin/plasma-apply-wallpaperimage"}),
                  Route{&desktops::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
                  "Sets the KDE Plasma background~~"},
        RouteCase{"another wlroots compositor with sway's socket",
                  Session{{{"XDG_CURRENT_DESKTOP", "river"},
                           {"SWAYSOCK", "/run/user/1000/sway-ipc.sock"},
                           {"PATH", "/usr/bin"}},
                          AllTools,
                          {}},
                  Route{&desktops::Sway, "sway", "swaymsg"}, "Sets the sway background~~"},
        RouteCase{"an unknown desktop with a wallpaper portal",
                  Session{{{"XDG_CURRENT_DESKTOP", "Hyprland"},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}},
                          {},
                          {{"gnome.portal", GnomePortal}, {"wlr.portal", WlrPortal}}},
                  Route{&desktops::Portal, "desktop portal", ""},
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
        // googletest accepts only letters, digits and underscores here and needs each name to be
        // unique. "Ubuntu's GNOME" becomes Ubuntu_s_GNOME, so two rows whose names differ only in
        // punctuation would clash.
        std::string name;
        for (const char c : std::string(param.param.Name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RouteNamed, KnowsNoDesktopThatFindRouteNeverGives) {
    // An unknown or empty name gives nullopt, not some default route.
    EXPECT_EQ(RouteNamed("Windows"), std::nullopt);
    EXPECT_EQ(RouteNamed(""), std::nullopt);
}

} // namespace
} // namespace dayvane::wallpaper
