// The one image of all screens, for a desktop that spans it.
#include "wallpaper/render/png_encoder.h"
#include "wallpaper/render/spanned_image.h"
#include "wallpaper/render/tests/sample_image.h"

#include <QImage>

#include <gtest/gtest.h>

namespace dayvane::wallpaper::render {
namespace {

using test::Sample;

TEST(SpannedImage, HoldsEachScreensImageAtItsPlaceAndBlackElsewhere) {
    // A portrait screen at 1x left of a landscape one at 2x, lower down: all at 2x.
    const std::vector<screens::Screen> screens = {{"Left", -30, 0, 30, 40, 1},
                                                  {"Right", 0, 10, 40, 20, 2}};
    QImage left = Sample({60, 80}), right(80, 40, QImage::Format_ARGB32_Premultiplied);
    right.fill(Qt::green);

    const QImage whole = QImage::fromData(EncodeSpanned(screens, screens, {left, right}), "PNG")
                             .convertToFormat(QImage::Format_RGB32);

    ASSERT_EQ(whole.size(), QSize(140, 80));
    EXPECT_EQ(whole.copy(0, 0, 60, 80), left);
    EXPECT_EQ(whole.pixel(60, 20), qRgb(0, 255, 0));
    EXPECT_EQ(whole.pixel(139, 59), qRgb(0, 255, 0));
    EXPECT_EQ(whole.pixel(60, 19), qRgb(0, 0, 0));  // above the right screen
    EXPECT_EQ(whole.pixel(139, 60), qRgb(0, 0, 0)); // below it

    // Its thumbnail is the same made small: the left part, then the right one a quarter down.
    const QImage thumbnail =
        QImage::fromData(EncodeSpannedThumbnail(screens, screens, {left, right}), "PNG");
    ASSERT_EQ(thumbnail.size(), QSize(140, 80));
    EXPECT_EQ(thumbnail.pixel(100, 40), qRgb(0, 255, 0));
    EXPECT_EQ(thumbnail.pixel(100, 10), qRgb(0, 0, 0));
}

// Large enough to be compressed in bands, each putting its rows together apart.
TEST(SpannedImage, OfLargeScreensIsWholeAcrossItsBands) {
    const std::vector<screens::Screen> screens = {{"A", 0, 0, 1400, 1001, 1},
                                                  {"B", 1400, 0, 1400, 1001, 1}};
    const QImage left = Sample({1400, 1001}), right = Sample({1400, 1002}).copy(0, 1, 1400, 1001);

    const QImage whole = QImage::fromData(EncodeSpanned(screens, screens, {left, right}), "PNG")
                             .convertToFormat(QImage::Format_RGB32);

    ASSERT_EQ(whole.size(), QSize(2800, 1001));
    EXPECT_EQ(whole.copy(0, 0, 1400, 1001), left);
    EXPECT_EQ(whole.copy(1400, 0, 1400, 1001), right);
}

} // namespace
} // namespace dayvane::wallpaper::render
