#include "wallpaper/render/spanned_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dayvane::wallpaper {

QImage ComposeSpanned(const std::vector<Screen>& screens, const std::vector<QImage>& images) {
    const Screen span = SpanOf(screens);
    const auto pixels = [&](int length) {
        return static_cast<int>(std::lround(length * span.Scale));
    };
    QImage whole(pixels(span.Width), pixels(span.Height), QImage::Format_RGB32);
    whole.fill(Qt::black);
    // Row by row: each image is at the span's scale already, so it is copied, never drawn.
    for (std::size_t n = 0; n < screens.size() && n < images.size(); ++n) {
        const QImage& given = images[n];
        const bool grabbed = given.format() == QImage::Format_RGB32 ||
                             given.format() == QImage::Format_ARGB32_Premultiplied;
        const QImage part = grabbed ? given : given.convertToFormat(QImage::Format_RGB32);
        const int left = pixels(screens[n].X - span.X), top = pixels(screens[n].Y - span.Y);
        const int width = std::min(part.width(), whole.width() - left);
        for (int y = 0; y < part.height() && top + y < whole.height(); ++y)
            std::memcpy(whole.scanLine(top + y) + left * 4, part.constScanLine(y),
                        static_cast<std::size_t>(width) * 4);
    }
    whole.setDevicePixelRatio(span.Scale);
    return whole;
}

} // namespace dayvane::wallpaper
