#pragma once

#include <cstdint>
#include <string_view>

namespace dayvane::platform {

// Reads a whole number: blanks before it, an optional sign, then decimal digits or "$" and
// hexadecimal digits up to the end of the text, in the signed 32-bit range.
// Raises ConvertError "'<text>' is not a valid integer value" for anything else.
std::int32_t StrToInt(std::string_view text);

} // namespace dayvane::platform
