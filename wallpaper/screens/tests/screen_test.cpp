// The bounds of what the engine may be asked to draw.
#include "wallpaper/screens/screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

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

struct LayoutCase {
    const char* Name;
    std::vector<Screen> Screens;
    bool Real;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.Name;
}

class StatesLayout : public testing::TestWithParam<LayoutCase> {};

// Screens of a state are held to the largest layout there is, four 8K screens: a forged one
// never makes a set take more memory than that layout does.
TEST_P(StatesLayout, IsHeldToTheLargestRealOne) {
    if (GetParam().Real)
        EXPECT_NO_THROW(CheckAsARealLayout(GetParam().Screens));
    else
        EXPECT_THROW(CheckAsARealLayout(GetParam().Screens), std::runtime_error);
}

std::vector<Screen> Row(int count, int width, int height, double scale) {
    std::vector<Screen> row;
    for (int n = 0; n < count; ++n)
        row.push_back({"S" + std::to_string(n), n * width, 0, width, height, scale});
    return row;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StatesLayout,
    testing::Values(LayoutCase{"Four8K", Row(4, 7680, 4320, 1), true},
                    LayoutCase{"Four8KTurned", Row(4, 4320, 7680, 1), true},
                    LayoutCase{"Four4KAtScale2", Row(4, 1920, 1080, 2), true},
                    LayoutCase{"SixteenFullHD", Row(16, 1920, 1080, 1), true},
                    LayoutCase{"Five8K", Row(5, 7680, 4320, 1), false},
                    LayoutCase{"One16K", Row(1, 16384, 16384, 1), false},
                    LayoutCase{"OneLongerThan8K", Row(1, 16384, 2100, 1), false},
                    LayoutCase{"One8KAtScale2", Row(1, 7680, 4320, 2), false},
                    LayoutCase{"Sixteen4096", Row(16, 4096, 4096, 1), false}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return param.param.Name; });

} // namespace
} // namespace dayvane::wallpaper::screens
