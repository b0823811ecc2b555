#pragma once

#include "wallpaper/screens/screen.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace dayvane::wallpaper::render {

// For a desktop that spans one image across its screens: the PNG file of the images of its parts
// (SpanParts), each at its place in the screens' span, drawn in order, black where no part is.
// Each image is at the span's scale (SpanOf). The whole is never put together: its rows are as
// they are compressed.
QByteArray EncodeSpanned(const std::vector<screens::Screen>& screens,
                         const std::vector<screens::Screen>& parts,
                         const std::vector<QImage>& images);

// Its thumbnail, put together from the images made small.
QByteArray EncodeSpannedThumbnail(const std::vector<screens::Screen>& screens,
                                  const std::vector<screens::Screen>& parts,
                                  const std::vector<QImage>& images);

} // namespace dayvane::wallpaper::render
