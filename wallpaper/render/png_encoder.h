#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace dayvane::wallpaper::render {

// The image as a PNG file holds it, made for speed: one filter for every row and zlib's fastest
// level, a large image's bands compressed side by side. The file lives only until the next
// refresh, and the desktop reads it once; adaptive filters would take three to six times as long
// for a file a tenth smaller. Raises std::runtime_error when the encoder fails.
QByteArray EncodePng(const QImage& image);

// Where the rows of an image to encode come from: row y's pixels, opaque, 32 bits each. A source
// that puts a row together puts it in `scratch`, which has room for one row, and gives that.
// It is called from several threads at once, for different rows.
using PngRows = std::function<const QRgb*(int y, QRgb* scratch)>;

// EncodePng for an image of `size` pixels that need never be put together whole.
QByteArray EncodePng(QSize size, const PngRows& rows);

// The image as it is where it is 32 bits a pixel, else converted to it.
QImage Opaque32(const QImage& image);

// A small copy of the image for the windows that show what the desktop shows, its aspect kept,
// so that they never decode a whole screen's image to draw a thumbnail.
QByteArray EncodeThumbnail(const QImage& image);

// Room for the Background window's thumbnail at twice its size.
constexpr QSize ThumbnailBounds(384, 384);
// How much smaller a thumbnail is than an image of `size`.
double ThumbnailScale(QSize size);

} // namespace dayvane::wallpaper::render
