#pragma once

#include <QImage>
#include <QRandomGenerator>

namespace dayvane::wallpaper::render::test {

// Noise over flat areas and a gradient: what pages over photos hold, and what each filter and
// band boundary must carry over exactly.
inline QImage Sample(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(size.width() * 7919 + size.height()));
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = (x / 16 + y / 16) % 3 == 0 ? qRgb(static_cast<int>(random.bounded(256)),
                                                       static_cast<int>(random.bounded(256)),
                                                       static_cast<int>(random.bounded(256)))
                                                : qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return image;
}

} // namespace dayvane::wallpaper::render::test
