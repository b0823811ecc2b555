// The screens a background is made for, and what each one is to show.
#pragma once

#include <string>
#include <vector>

namespace dayvane::wallpaper {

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
};

} // namespace dayvane::wallpaper
