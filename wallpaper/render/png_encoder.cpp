#include "wallpaper/render/png_encoder.h"

#include <cstdlib>
#include <memory>
#include <spng.h>
#include <stdexcept>
#include <string>

namespace dayvane::wallpaper {

namespace {

constexpr int CompressionLevel = 1;
// Room for the Background window's thumbnail at twice its size.
constexpr QSize ThumbnailBounds(384, 384);

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

void Check(int result) {
    if (result != 0 && result != SPNG_EOI)
        throw std::runtime_error(std::string("The image could not be encoded: ") +
                                 spng_strerror(result));
}

} // namespace

QByteArray EncodePng(const QImage& image) {
    // A page is opaque: three bytes a pixel, and no alpha to take the premultiplication off.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        throw std::runtime_error("The image could not be encoded: out of memory");
    spng_ctx* const png = context.get();
    Check(spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1));
    Check(spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, CompressionLevel));
    // The row above is the best single guess for both the page's flat colours and a photo.
    Check(spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP));
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(rgb.width());
    header.height = static_cast<std::uint32_t>(rgb.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_ihdr(png, &header));
    // Row by row: Qt pads each row to four bytes, the encoder wants them packed.
    Check(spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const std::size_t rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y)
        Check(spng_encode_row(png, rgb.constScanLine(y), rowBytes));
    std::size_t size = 0;
    int error = 0;
    void* const buffer = spng_get_png_buffer(png, &size, &error);
    Check(error);
    QByteArray bytes(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray EncodeThumbnail(const QImage& image) {
    return EncodePng(image.scaled(ThumbnailBounds, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace dayvane::wallpaper
