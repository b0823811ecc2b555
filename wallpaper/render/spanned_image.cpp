/*
 * Places the images of several screens in one picture of their span, either at full size, row by
 * row while the PNG is compressed, or as a small painted thumbnail. Both take their positions from
 * Layout and match images to parts by index, ignoring whatever one list has beyond the other.
 */
#include "wallpaper/render/spanned_image.h"

#include "wallpaper/render/png_encoder.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dayvane::wallpaper::render {

namespace {

// The parts' images in pixels of the screens' span at `scale`: each one's place, and the span's
// size.
struct Layout {
    std::vector<QPoint> Places;
    QSize Size;

    Layout(const std::vector<screens::Screen>& screens, const std::vector<screens::Screen>& parts,
           double scale) {
        const screens::Screen span = screens::SpanOf(screens);
        // Rounds to the nearest, so that 1919.9999 from a fractional scale becomes 1920 and not
        // 1919.
        const auto pixels = [&](double length) { return static_cast<int>(std::lround(length)); };
        for (const screens::Screen& part : parts)
            Places.emplace_back(pixels((part.X - span.X) * scale),
                                pixels((part.Y - span.Y) * scale));
        Size = {pixels(span.Width * scale), pixels(span.Height * scale)};
    }
};

} // namespace

QByteArray EncodeSpanned(const std::vector<screens::Screen>& screens,
                         const std::vector<screens::Screen>& parts,
                         const std::vector<QImage>& images) {
    const Layout layout(screens, parts, screens::SpanOf(screens).Scale);
    std::vector<QImage> drawn;
    // Converted up front, as the rows below are copied as 32-bit pixels.
    for (const QImage& image : images)
        drawn.push_back(Opaque32(image));
    const auto width = static_cast<std::size_t>(layout.Size.width());
    // Runs on several threads at once: it only reads the shared layout and images, and writes to
    // its own row.
    return EncodePng(layout.Size, [&](int y, QRgb* row) {
        std::fill_n(row, width, qRgb(0, 0, 0));
        for (std::size_t n = 0; n < drawn.size() && n < layout.Places.size(); ++n) {
            const QPoint place = layout.Places[n];
            const QImage& part = drawn[n];
            // A negative place is skipped, since as an unsigned offset it would be huge.
            if (y < place.y() || y >= place.y() + part.height() || place.x() < 0)
                continue;
            const auto left = static_cast<std::size_t>(place.x());
            // Cuts the part at the right edge: in a row of 3840, a part 1440 wide at 2560 gives
            // 1280 pixels. The inner min keeps the subtraction from wrapping when the part starts
            // beyond the row.
            const std::size_t length =
                std::min(static_cast<std::size_t>(part.width()), width - std::min(width, left));
            std::memcpy(row + left, part.constScanLine(y - place.y()), length * sizeof(QRgb));
        }
        return const_cast<const QRgb*>(row);
    });
}

QByteArray EncodeSpannedThumbnail(const std::vector<screens::Screen>& screens,
                                  const std::vector<screens::Screen>& parts,
                                  const std::vector<QImage>& images) {
    const double spanScale = screens::SpanOf(screens).Scale;
    // The full-size layout is needed first, to learn how far to shrink. The images are already at
    // the span's scale, so only the ratio applies to them: with scales of 2 and 0.2, 3840 pixels
    // become 384.
    const double scale = spanScale * ThumbnailScale(Layout(screens, parts, spanScale).Size);
    const Layout layout(screens, parts, scale);
    // A very flat span could round to a height of 0, and QImage would then be null.
    QImage thumbnail(layout.Size.expandedTo({1, 1}), QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    QPainter painter(&thumbnail);
    for (std::size_t n = 0; n < images.size() && n < layout.Places.size(); ++n) {
        const QImage& image = images[n];
        const QSize small =
            (QSizeF(image.size()) * (scale / spanScale)).toSize().expandedTo({1, 1});
        QImage part = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        part.setDevicePixelRatio(1); // drawn pixel for pixel
        painter.drawImage(layout.Places[n], part);
    }
    painter.end();
    return EncodePng(thumbnail);
}

} // namespace dayvane::wallpaper::render
