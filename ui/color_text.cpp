/*
 * Spells a packed colour as lowercase hex, lowest byte first: 0x0000FF, red in bits 0-7, gives
 * "ff0000".
 */
#include "ui/color_text.h"

namespace dayvane::ui {

std::string ColorToHexText(ColorValue color) {
    std::string text;
    for (const int shift : {0, 8, 16}) { // red, green, blue
        const unsigned component = (color >> shift) & 0xFFu;
        text += HexDigits[component / 16];
        text += HexDigits[component % 16];
    }
    return text;
}

} // namespace dayvane::ui
