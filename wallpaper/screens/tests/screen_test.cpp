// The bounds of what the engine may be asked to draw.
#include "wallpaper/screens/screen.h"

#include <gtest/gtest.h>

#include <limits>

namespace dayvane::wallpaper::screens {
namespace {

struct SizeCase {
    int Width;
    int Height;
    double Scale;
    bool Sound;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.Width << 'x' << c.Height << '@' << c.Scale;
}

class RenderSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RenderSize, IsBoundedInDevicePixelsAndScale) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(!SizeProblem(c.Width, c.Height, c.Scale), c.Sound);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, RenderSize,
    testing::Values(SizeCase{1, 1, 1, true}, SizeCase{1920, 1080, 1, true},
                    SizeCase{16384, 16384, 1, true}, SizeCase{16385, 10, 1, false},
                    SizeCase{8192, 8192, 2, true}, SizeCase{8193, 10, 2, false},
                    SizeCase{2, 2, 8, true}, SizeCase{2, 2, 8.5, false}, SizeCase{2, 2, 0.5, true},
                    SizeCase{2, 2, 0.4, false}, SizeCase{0, 10, 1, false},
                    SizeCase{10, -1, 1, false},
                    SizeCase{10, 10, std::numeric_limits<double>::quiet_NaN(), false},
                    SizeCase{10, 10, std::numeric_limits<double>::infinity(), false}));

} // namespace
} // namespace dayvane::wallpaper::screens
