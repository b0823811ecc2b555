// Any other desktop whose XDG desktop portal offers wallpapers: reached over D-Bus
// (portal_bus.cpp), with no command of its own, one image for every screen, and never read
// back.
#include "wallpaper/desktops/family.h"

#include <algorithm>

namespace dayvane::wallpaper::desktops {

namespace {

constexpr const char* PortalsFolder = "/usr/share/xdg-desktop-portal/portals";
constexpr const char* WallpaperInterface = "org.freedesktop.impl.portal.Wallpaper";

// A portal backend installed with the wallpaper interface, and a session bus to reach it on.
bool OffersWallpaper(const platform::Environment& environment) {
    const bool hasBus = environment.Variable("DBUS_SESSION_BUS_ADDRESS").has_value() ||
                        environment.Variable("XDG_RUNTIME_DIR").has_value();
    if (!hasBus)
        return false;
    const std::vector<std::string> files = environment.FilesIn(PortalsFolder);
    return std::ranges::any_of(files, [&](const std::string& file) {
        return file.ends_with(".portal") &&
               environment.ReadText(std::string(PortalsFolder) + "/" + file)
                       .find(WallpaperInterface) != std::string::npos;
    });
}

} // namespace

const Family Portal{
    .Desktops = {{"", "desktop portal"}},
    .OfferedUnnamed = OffersWallpaper,
    .Set = [](const screens::Backdrop&,
              const std::string&) { return std::vector<process::Command>{}; },
};

} // namespace dayvane::wallpaper::desktops
