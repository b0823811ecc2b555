// X window managers that draw no desktop of their own (openbox, fluxbox, i3, IceWM...): the
// picture goes on the root window, one image for each screen at its place, as their users' own
// tools (hsetroot, feh, Esetroot) put it there, so that terminals and bars that show the root's
// picture through themselves follow. This program sets it; it cannot be read back.
#include "wallpaper/desktops/family.h"
#include "wallpaper/session/session_probe.h"
#include "wallpaper/x11/root_picture.h"

#include <cmath>

namespace dayvane::wallpaper::desktops {

namespace {

// Qt on X keeps each screen's place in the root's pixels and divides its size by its scale; the
// images are drawn at the screen's own pixels.
x11::RootPart PartOf(const screens::ScreenImage& screen) {
    const screens::Screen& where = screen.Where;
    const auto pixels = [&](int size) { return static_cast<int>(std::lround(size * where.Scale)); };
    return {where.X, where.Y, pixels(where.Width), pixels(where.Height), screen.Image};
}

} // namespace

const Family XRoot{
    // Those whose sessions name themselves; any other X session with no desktop of our list
    // comes under the first name.
    .Desktops = {{"", "X root window"},
                 {"openbox", "Openbox"},
                 {"fluxbox", "Fluxbox"},
                 {"i3", "i3"},
                 {"icewm", "IceWM"},
                 {"awesome", "awesome"},
                 {"bspwm", "bspwm"},
                 {"herbstluftwm", "herbstluftwm"},
                 {"jwm", "JWM"},
                 {"fvwm", "FVWM"},
                 {"windowmaker", "Window Maker"},
                 {"xmonad", "xmonad"},
                 {"dwm", "dwm"}},
    // An X display, and no Wayland one: on Wayland the X root is no one's desktop.
    .OfferedUnnamed =
        [](const platform::Environment& environment) {
            return session::XAnswers(environment) && !session::WaylandAnswers(environment);
        },
    .Images = Family::Takes::ImagePerScreen,
    .Set = [](const screens::Backdrop&,
              const std::string&) { return std::vector<process::Command>{}; },
    .SetHere =
        [](const screens::Backdrop& backdrop) {
            std::vector<x11::RootPart> parts;
            for (const screens::ScreenImage& screen : backdrop.Screens)
                parts.push_back(PartOf(screen));
            x11::SetRootPicture(parts);
        },
};

} // namespace dayvane::wallpaper::desktops
