#include "wallpaper/render/png_encoder.h"

#include <algorithm>
#include <array>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace dayvane::wallpaper::render {

namespace {

constexpr int CompressionLevel = 1;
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

// How many rows are filtered before they are handed to the compressor.
constexpr int ChunkRows = 32;

// The rows [first, end), three bytes a pixel, filtered and deflated.
Band DeflateBand(int width, const PngRows& rows, int first, int end, bool last) {
    const auto pixels = static_cast<std::size_t>(width);
    const std::size_t rowBytes = pixels * 3 + 1;
    // Two rows a source may put together: the one being filtered, and the one above it.
    std::vector<QRgb> scratch[2] = {std::vector<QRgb>(pixels), std::vector<QRgb>(pixels, 0)};
    std::size_t free = 0;
    // The row above the band's first; the image's first has none, which the filter reads as 0.
    const QRgb* above = first > 0 ? rows(first - 1, scratch[1].data()) : scratch[1].data();
    std::vector<unsigned char> filtered(rowBytes * ChunkRows);

    Band band;
    z_stream stream{};
    // A raw stream: the bands joined, behind one header, make the image's one stream.
    if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EncodingFailure("out of memory");
    int result = Z_OK;
    for (int y = first; y < end && result == Z_OK;) {
        unsigned char* out = filtered.data();
        const int chunkEnd = std::min(end, y + ChunkRows);
        for (; y < chunkEnd; ++y) {
            const QRgb* row = rows(y, scratch[free].data());
            free ^= 1;
            *out++ = UpFilter;
            for (std::size_t x = 0; x < pixels; ++x) {
                const QRgb pixel = row[x], up = above[x];
                *out++ = static_cast<unsigned char>(qRed(pixel) - qRed(up));
                *out++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(up));
                *out++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(up));
            }
            above = row;
        }
        const auto length = static_cast<std::size_t>(out - filtered.data());
        band.Adler = adler32(band.Adler, filtered.data(), static_cast<uInt>(length));
        band.Length += length;
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(length);
        // Every band but the last ends on a byte of its own and leaves the stream open.
        const int flush = y < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        do {
            const std::size_t had = band.Deflated.size();
            band.Deflated.resize(had + rowBytes * ChunkRows / 2 + 64);
            stream.next_out = band.Deflated.data() + had;
            stream.avail_out = static_cast<uInt>(band.Deflated.size() - had);
            result = deflate(&stream, flush);
            band.Deflated.resize(band.Deflated.size() - stream.avail_out);
        } while (result == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    deflateEnd(&stream);
    if (result != (last ? Z_STREAM_END : Z_OK))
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

QImage Opaque32(const QImage& image) {
    const bool grabbed = image.format() == QImage::Format_RGB32 ||
                         image.format() == QImage::Format_ARGB32_Premultiplied;
    return grabbed ? image : image.convertToFormat(QImage::Format_RGB32);
}

QByteArray EncodePng(QSize size, const PngRows& rows) {
    const int width = size.width(), height = size.height();
    if (size.isEmpty())
        throw EncodingFailure("there is no image");
    const std::size_t bytes =
        static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height);
    const int bands = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(bytes / BandBytes, std::thread::hardware_concurrency()), 1,
        static_cast<std::size_t>(height)));

    // The bands are deflated side by side, as pigz does, the last one here; one stream of them
    // all.
    std::vector<std::future<Band>> deflating;
    for (int n = 0; n + 1 < bands; ++n)
        deflating.push_back(std::async(std::launch::async, DeflateBand, width, std::cref(rows),
                                       height * n / bands, height * (n + 1) / bands, false));
    Band last = DeflateBand(width, rows, height * (bands - 1) / bands, height, true);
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
    PutWord(header, static_cast<quint32>(width));
    PutWord(header, static_cast<quint32>(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, true colour, deflate, one filter way, flat
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", stream);
    PutChunk(png, "IEND", {});
    return png;
}

QByteArray EncodePng(const QImage& image) {
    // A page is opaque: three bytes a pixel, read as the engine's grab holds them. Where there is
    // an alpha, premultiplied, the colours are as over black.
    const QImage rgb = Opaque32(image);
    return EncodePng(rgb.size(), [&](int y, QRgb*) {
        return reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    });
}

QByteArray EncodeThumbnail(const QImage& image) {
    return EncodePng(image.scaled(ThumbnailBounds, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

double ThumbnailScale(QSize size) {
    return std::min(1.0, std::min(static_cast<double>(ThumbnailBounds.width()) / size.width(),
                                  static_cast<double>(ThumbnailBounds.height()) / size.height()));
}

} // namespace dayvane::wallpaper::render
