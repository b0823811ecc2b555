// PNG files as a set keeps them, whatever the image's size.
#include "wallpaper/render/png_encoder.h"
#include "wallpaper/render/tests/sample_image.h"

#include <QImage>

#include <gtest/gtest.h>

namespace dayvane::wallpaper::render {
namespace {

using test::Sample;

class PngFile : public testing::TestWithParam<QSize> {};

TEST_P(PngFile, DecodesToTheSamePixels) {
    const QImage image = Sample(GetParam());
    const QByteArray png = EncodePng(image);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_EQ(decoded.size(), image.size());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
}

// One pixel; a row and a column; small enough for one band; large enough to be compressed in
// bands, with a height the bands do not divide; as wide as the engine draws.
INSTANTIATE_TEST_SUITE_P(Sizes, PngFile,
                         testing::Values(QSize(1, 1), QSize(3000, 1), QSize(1, 3000),
                                         QSize(640, 480), QSize(2561, 1441), QSize(16384, 60)));

} // namespace
} // namespace dayvane::wallpaper::render
