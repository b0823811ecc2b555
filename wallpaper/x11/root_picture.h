// The picture on the X root window, for window managers that draw no desktop of their own
// (openbox, fluxbox, i3...): set as hsetroot, feh and Esetroot set it, so that terminals and bars
// that show the root's picture through themselves find it where they look.
#pragma once

#include <string>
#include <vector>

namespace dayvane::wallpaper::x11 {

// One screen's part of the root: its place in root pixels, and the image file shown there,
// scaled to fill it.
struct RootPart {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    std::string Image;

    bool operator==(const RootPart&) const = default;
};

// Draws each part's image at its place on a pixmap of the root's size, black elsewhere; makes it
// the root's background, names it in _XROOTPMAP_ID and ESETROOT_PMAP_ID, and keeps it when this
// process is gone. The pixmap that an earlier setter kept the same way is freed.
// `display` names the X display; empty for $DISPLAY.
// Raises std::runtime_error, with a sentence to show the user, where it cannot; where the picture
// could not be drawn (no display, an unreadable image, no memory for it), the root is as it was.
void SetRootPicture(const std::vector<RootPart>& parts, const std::string& display = {});

} // namespace dayvane::wallpaper::x11
