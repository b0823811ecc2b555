#include "wallpaper/render/spanned_image.h"

#include "wallpaper/screens/session_screens.h"

#include <QPainter>

namespace dayvane::wallpaper {

QImage ComposeSpanned(const std::vector<Screen>& screens, const std::vector<QImage>& images) {
    const Screen span = SpanOf(screens);
    QImage whole((QSizeF(span.Width, span.Height) * span.Scale).toSize(), QImage::Format_RGB32);
    whole.setDevicePixelRatio(span.Scale);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (std::size_t n = 0; n < screens.size() && n < images.size(); ++n)
        painter.drawImage(QPointF(screens[n].X - span.X, screens[n].Y - span.Y), images[n]);
    return whole;
}

} // namespace dayvane::wallpaper
