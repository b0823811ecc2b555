/*
 * Turns the kind of image a desktop family takes into work for the renderer: the constructor
 * settles which screens are drawn, Canvases gives their sizes and scales, and Files and Thumbnail
 * encode the images that come back.
 */
#include "wallpaper/drawing.h"

#include "wallpaper/render/png_encoder.h"
#include "wallpaper/render/spanned_image.h"

namespace dayvane::wallpaper {

Drawing::Drawing(const desktops::Family& family, const std::vector<screens::Screen>& screens)
    : Screens(screens) {
    // A single screen has nothing to span and is drawn as it is.
    Spanned = family.Images == desktops::Family::Takes::SpannedImage && screens.size() > 1;
    if (family.Images == desktops::Family::Takes::OneImage)
        Screens.resize(1);
    screens::CheckDrawable(Screens, Spanned);
    Parts = Spanned ? screens::SpanParts(Screens) : Screens;
}

std::vector<render::Canvas> Drawing::Canvases() const {
    std::vector<render::Canvas> canvases;
    for (const screens::Screen& part : Parts)
        canvases.push_back({QSize(part.Width, part.Height),
                            Spanned ? screens::SpanOf(Screens).Scale : part.Scale});
    return canvases;
}

std::vector<std::function<QByteArray()>> Drawing::Files(const render::Rendering& rendering) const {
    if (Spanned)
        return {
            // Holds this Drawing and the rendering by reference, so both must outlive the call;
            // the functions for separate images below carry their own QImage.
            [this, &rendering] { return render::EncodeSpanned(Screens, Parts, rendering.Images); }};
    std::vector<std::function<QByteArray()>> files;
    for (const QImage& image : rendering.Images)
        files.emplace_back([image] { return render::EncodePng(image); });
    return files;
}

QByteArray Drawing::Thumbnail(const render::Rendering& rendering) const {
    return Spanned ? render::EncodeSpannedThumbnail(Screens, Parts, rendering.Images)
                   : render::EncodeThumbnail(rendering.Images.front());
}

} // namespace dayvane::wallpaper
