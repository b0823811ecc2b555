#pragma once

#include <QByteArray>
#include <QImage>

namespace dayvane::wallpaper {

// The image as a PNG file holds it, made for speed: one filter for every row and zlib's fastest
// level, a large image's bands compressed side by side. The file lives only until the next
// refresh, and the desktop reads it once; adaptive filters would take three to six times as long
// for a file a tenth smaller. Raises std::runtime_error when the encoder fails.
QByteArray EncodePng(const QImage& image);

// A small copy of the image for the windows that show what the desktop shows, its aspect kept,
// so that they never decode a whole screen's image to draw a thumbnail.
QByteArray EncodeThumbnail(const QImage& image);

} // namespace dayvane::wallpaper
