/*
 * Checks that a colour value, which holds red in its low byte, turns into six hex digits with red
 * first.
 */
#include "ui/color_text.h"

#include <gtest/gtest.h>

namespace {

using dayvane::ui::ColorToHexText;

struct ColorCase {
    dayvane::ui::ColorValue Value; // red in the low byte
    const char* Text;
};

// GoogleTest calls this to describe a failing case; std::dec undoes the lasting switch to hex.
void PrintTo(const ColorCase& c, std::ostream* out) {
    *out << "colour value 0x" << std::hex << c.Value << std::dec;
}

class ColorText : public testing::TestWithParam<ColorCase> {};

// 0x563412 has 0x12 as its lowest byte, so 12 comes first: "123456".
TEST_P(ColorText, IsRedGreenBlueEachHighDigitFirst) {
    EXPECT_EQ(ColorToHexText(GetParam().Value), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Colors, ColorText,
    testing::Values(ColorCase{0x0000FF, "ff0000"}, ColorCase{0x00FF00, "00ff00"},
                    ColorCase{0xFF0000, "0000ff"}, ColorCase{0x0080FF, "ff8000"},
                    ColorCase{0x563412, "123456"}, ColorCase{0x000000, "000000"},
                    ColorCase{0xFFFFFF, "ffffff"},
                    // the top byte is not part of the colour
                    ColorCase{0xFF563412, "123456"}));

} // namespace
