#pragma once

#include "wallpaper/screens/screen.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace dayvane::wallpaper::render {

// For a desktop that spans one image across its screens: the PNG file of the screens' images,
// each at its screen's place, black where no screen is. Each image is at the span's scale
// (SpanOf). The whole is never put together: its rows are as they are compressed.
QByteArray EncodeSpanned(const std::vector<screens::Screen>& screens,
                         const std::vector<QImage>& images);

// Its thumbnail, put together from the images made small.
QByteArray EncodeSpannedThumbnail(const std::vector<screens::Screen>& screens,
                                  const std::vector<QImage>& images);

} // namespace dayvane::wallpaper::render
