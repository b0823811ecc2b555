#pragma once

#include "wallpaper/desktops/family.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/screens/screen.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace dayvane::wallpaper {

// What the desktop's screens take: each screen's render, one spanned across them, or the first
// screen's for all.
struct Drawing {
    std::vector<screens::Screen> Screens; // those the images are for
    bool Spanned = false;
    // Those rendered: the screens, or for a span the parts it is composed of.
    std::vector<screens::Screen> Parts;

    // Raises std::runtime_error where the screens cannot be drawn.
    Drawing(const desktops::Family& family, const std::vector<screens::Screen>& screens);

    std::vector<render::Canvas> Canvases() const;
    // How to encode each image file to keep, the one for all screens first.
    std::vector<std::function<QByteArray()>> Files(const render::Rendering& rendering) const;
    // The thumbnail of the one for all screens.
    QByteArray Thumbnail(const render::Rendering& rendering) const;
};

} // namespace dayvane::wallpaper
