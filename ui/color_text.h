#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dayvane::ui {

// A colour as the colour dialog delivers it: red in bits 0-7, green in 8-15, blue in 16-23.
using ColorValue = std::uint32_t;

inline constexpr ColorValue Red = 0x0000FF;
inline constexpr ColorValue Lime = 0x00FF00;
inline constexpr ColorValue Blue = 0xFF0000;

inline constexpr std::string_view HexDigits = "0123456789abcdef";

// The six-character colour text "rrggbb" that the page writes without a number sign; the top
// byte of the value is not read.
std::string ColorToHexText(ColorValue color);

} // namespace dayvane::ui
