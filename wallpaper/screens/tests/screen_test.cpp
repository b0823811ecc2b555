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

struct PartsCase {
    const char* Name;
    std::vector<Screen> Screens;
    std::vector<Screen> Parts;
};

void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SpannedParts : public testing::TestWithParam<PartsCase> {};

TEST_P(SpannedParts, LetEveryScreenShowAWholeCalendar) {
    EXPECT_EQ(SpanParts(GetParam().Screens), GetParam().Parts);
}

const Screen Laptop{"eDP-1", 0, 0, 1366, 768, 1};
const Screen Beside{"HDMI-1", 1366, 0, 1920, 1080, 2};

INSTANTIATE_TEST_SUITE_P(
    Layouts, SpannedParts,
    testing::Values(
        PartsCase{"SideBySide", {Laptop, Beside}, {Laptop, Beside}},
        PartsCase{"Mirror", {Laptop, {"HDMI-1", 0, 0, 1366, 768, 1}}, {{"", 0, 0, 1366, 768, 1}}},
        // A projector mirroring the laptop at a smaller size shows the top left of its area.
        PartsCase{"MirrorOfAnotherSize",
                  {Laptop, {"VGA-1", 0, 0, 1024, 768, 2}, Beside},
                  {{"", 0, 0, 1024, 768, 2}, Beside}},
        // Three overlapping in a row, with nothing all of them show: the smaller over the larger.
        PartsCase{
            "Chain",
            {{"A", 0, 0, 1000, 500, 1}, {"B", 900, 0, 200, 500, 1}, {"C", 1050, 0, 900, 500, 1}},
            {{"A", 0, 0, 1000, 500, 1}, {"C", 1050, 0, 900, 500, 1}, {"B", 900, 0, 200, 500, 1}}},
        // A monitor that covers the whole desktop under the two screens it is made of.
        PartsCase{"WholeScreenUnderTwo",
                  {{"ALL", 0, 0, 3286, 1080, 1}, Laptop, {"HDMI-1", 1366, 0, 1920, 1080, 1}},
                  {{"ALL", 0, 0, 3286, 1080, 1}, {"HDMI-1", 1366, 0, 1920, 1080, 1}, Laptop}}),
    [](const testing::TestParamInfo<PartsCase>& param) { return param.param.Name; });

} // namespace
} // namespace dayvane::wallpaper::screens
