#pragma once

#include "wallpaper/screens/screen.h"

#include <QImage>

#include <vector>

namespace dayvane::wallpaper {

// One image of the screens' images, each at its screen's place, for a desktop that spans one
// image across them. Each image is drawn at the span's scale (SpanOf); what no screen covers is
// black.
QImage ComposeSpanned(const std::vector<Screen>& screens, const std::vector<QImage>& images);

} // namespace dayvane::wallpaper
