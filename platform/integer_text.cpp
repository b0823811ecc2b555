/*
 * Reads a text as one signed 32-bit number, decimal or, after a "$", hexadecimal. The parser goes
 * once through blanks, sign, base mark and digits and gives nothing at the first misfit, which
 * StrToInt turns into a ConvertError.
 */
#include "platform/integer_text.h"

#include "platform/runtime_error.h"

#include <limits>
#include <optional>

namespace dayvane::platform {

namespace {

std::optional<int> DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // 'a' is 10, which fits base 16 but is refused in base 10.
    if (value < 0 || value >= base)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return std::nullopt;

    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    int base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    }
    // A sign or "$" with no digit after it ends here.
    if (at == text.size())
        return std::nullopt;

    // One past the largest magnitude, so that -2147483648 still fits.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        auto digit = DigitValue(text[at], base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * base + *digit;
        // Checked after each digit, so the 64-bit magnitude stays at or below 2147483648 * 16 + 15
        // and cannot overflow.
        if (magnitude > limit)
            return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    // Only 2147483648 without a minus is left to refuse here; "$FFFFFFFF" already failed in the
    // loop.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    if (auto value = ParseWholeNumber(text))
        return *value;
    throw ConvertError(FormatMessage("'%s' is not a valid integer value", text));
}

} // namespace dayvane::platform
