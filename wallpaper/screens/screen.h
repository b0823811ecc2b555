// The screens a background is made for, and what each one is to show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dayvane::wallpaper::screens {

// The sizes a render may have: every screen there is, and no more than the engine can draw.
constexpr int MaxDevicePixels = 16384;
constexpr double MinScale = 0.5;
constexpr double MaxScale = 8;
// No desktop has more screens, nor a layout wider: a state that says otherwise is not one.
constexpr std::size_t MaxScreens = 16;
constexpr int MaxPlace = 1 << 20;

// Why a page of `width` x `height` CSS pixels at `scale` device pixels to each cannot be
// rendered, or nothing when it can.
std::optional<std::string> SizeProblem(int width, int height, double scale);

// One screen of the desktop: its name, and its place and size in the desktop's layout, in CSS
// (logical) pixels, with the device pixels to each.
struct Screen {
    std::string Name; // as the desktop names it; empty where one size stands for every screen
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    double Scale = 1;

    bool operator==(const Screen&) const = default;
};

// A screen, and the image made for it.
struct ScreenImage {
    Screen Where;
    std::string Image;

    bool operator==(const ScreenImage&) const = default;
};

// What the desktop is to show: each screen's image, the first screen's first, and the one image
// for whatever takes one for all screens. For a desktop that spans one image across its screens,
// that is their images composed at their places (and each screen's image is that one); else it
// is the first screen's.
struct Backdrop {
    std::vector<ScreenImage> Screens;
    std::string Whole;
    // Where a desktop shows the page itself over the images (a wallpaper of ours in KDE
    // Plasma), the address it loads; empty for the images alone.
    std::string LivePage = {};
};

// What an image spanned across the screens covers: the smallest area that holds them all, at the
// largest of their scales, so that no screen's part is blown up.
Screen SpanOf(const std::vector<Screen>& screens);

// What an image spanned across the screens is composed of, each part drawn over those before it:
// each group of screens that overlap (a mirror, a screen under others) is one part, the area all
// of them show, so that every one of them shows a whole calendar, and the rest of the group's
// area stays dark; where such a group has no area in common, each of its screens is a part, the
// smaller ones drawn over the larger. A part has its group's largest scale and no name.
std::vector<Screen> SpanParts(const std::vector<Screen>& screens);

// The largest layout real desktops have: four screens of 8K (7680 x 4320 device pixels). A set's
// memory grows with its largest screen's pixels above all; screens that come from a state rather
// than the running session are held to this layout, so that a forged state cannot make a set take
// more than the largest real one does.
constexpr double MaxRealScreenPixels = 7680.0 * 4320;
constexpr double MaxRealLayoutPixels = 4 * MaxRealScreenPixels;

// Raises std::runtime_error where a screen holds more device pixels than MaxRealScreenPixels, or
// all of them more than MaxRealLayoutPixels.
void CheckAsARealLayout(const std::vector<Screen>& screens);

// Raises std::runtime_error where the screens cannot be drawn: there is none, or more than
// MaxScreens; one lies beyond MaxPlace, or is too large or too small, or, where `spanned`, each at
// the span's scale or the span itself would be; or all of them hold more pixels than the
// largest image.
void CheckDrawable(const std::vector<Screen>& screens, bool spanned);

} // namespace dayvane::wallpaper::screens
