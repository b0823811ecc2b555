#include "wallpaper/render/png_encoder.h"

#include <algorithm>
#include <array>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace dayvane::wallpaper {

namespace {

constexpr int CompressionLevel = 1;
// Room for the Background window's thumbnail at twice its size.
constexpr QSize ThumbnailBounds(384, 384);
// Below this many bytes of rows a band of its own costs more than it saves.
constexpr std::size_t BandBytes = 2 * 1024 * 1024;
// PNG's "Up" filter: each byte less the one above it.
constexpr unsigned char UpFilter = 2;

std::runtime_error EncodingFailure(const std::string& why) {
    return std::runtime_error("The image could not be encoded: " + why);
}

// The rows [first, end) filtered and deflated, and the checksum of the filtered bytes.
struct Band {
    std::vector<unsigned char> Deflated;
    uLong Adler = adler32(0, nullptr, 0);
    std::size_t Length = 0; // filtered bytes
};

// The rows [first, end) of an opaque 32-bit image, three bytes a pixel, filtered and deflated.
Band DeflateBand(const QImage& image, int first, int end, bool last) {
    const auto width = static_cast<std::size_t>(image.width());
    std::vector<unsigned char> filtered((width * 3 + 1) * static_cast<std::size_t>(end - first));
    unsigned char* out = filtered.data();
    const QRgb none[1] = {0};
    for (int y = first; y < end; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* above =
            y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : none;
        const std::size_t step = y > 0 ? 1 : 0;
        *out++ = UpFilter;
        for (std::size_t x = 0; x < width; ++x) {
            const QRgb pixel = row[x], up = above[x * step];
            *out++ = static_cast<unsigned char>(qRed(pixel) - qRed(up));
            *out++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(up));
            *out++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(up));
        }
    }

    Band band;
    band.Length = filtered.size();
    band.Adler = adler32(band.Adler, filtered.data(), static_cast<uInt>(filtered.size()));
    z_stream stream{};
    // A raw stream: the bands joined, behind one header, make the image's one stream.
    if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EncodingFailure("out of memory");
    band.Deflated.resize(deflateBound(&stream, static_cast<uLong>(filtered.size())) + 64);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = band.Deflated.data();
    stream.avail_out = static_cast<uInt>(band.Deflated.size());
    // Every band but the last ends on a byte of its own and leaves the stream open.
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool whole = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    band.Deflated.resize(band.Deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    if (!whole)
        throw EncodingFailure("the compressor stopped short");
    return band;
}

void PutWord(QByteArray& bytes, quint32 word) {
    for (const int shift : {24, 16, 8, 0})
        bytes.append(static_cast<char>((word >> shift) & 0xFF));
}

void PutChunk(QByteArray& png, const char* type, const QByteArray& data) {
    PutWord(png, static_cast<quint32>(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png += typed;
    PutWord(png, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                            static_cast<uInt>(typed.size()))));
}

} // namespace

QByteArray EncodePng(const QImage& image) {
    // A page is opaque: three bytes a pixel, read as the engine's grab holds them. Where there is
    // an alpha, premultiplied, the colours are as over black.
    const bool grabbed = image.format() == QImage::Format_RGB32 ||
                         image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage rgb = grabbed ? image : image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        throw EncodingFailure("there is no image");
    const int height = rgb.height();
    const std::size_t bytes =
        static_cast<std::size_t>(rgb.width()) * 3 * static_cast<std::size_t>(height);
    const int bands = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(bytes / BandBytes, std::thread::hardware_concurrency()), 1,
        static_cast<std::size_t>(height)));

    // The bands are deflated side by side, as pigz does, the last one here; one stream of them
    // all.
    std::vector<std::future<Band>> deflating;
    for (int n = 0; n + 1 < bands; ++n)
        deflating.push_back(std::async(std::launch::async, DeflateBand, std::cref(rgb),
                                       height * n / bands, height * (n + 1) / bands, false));
    Band last = DeflateBand(rgb, height * (bands - 1) / bands, height, true);
    std::vector<Band> deflated;
    for (auto& band : deflating)
        deflated.push_back(band.get());
    deflated.push_back(std::move(last));
    QByteArray stream("\x78\x01", 2); // deflate, a 32 kB window, the fastest level
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : deflated) {
        stream.append(reinterpret_cast<const char*>(band.Deflated.data()),
                      static_cast<qsizetype>(band.Deflated.size()));
        adler = adler32_combine(adler, band.Adler, static_cast<z_off_t>(band.Length));
    }
    PutWord(stream, static_cast<quint32>(adler));

    QByteArray header;
    PutWord(header, static_cast<quint32>(rgb.width()));
    PutWord(header, static_cast<quint32>(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, true colour, deflate, one filter way, flat
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", stream);
    PutChunk(png, "IEND", {});
    return png;
}

QByteArray EncodeThumbnail(const QImage& image) {
    return EncodePng(image.scaled(ThumbnailBounds, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace dayvane::wallpaper
