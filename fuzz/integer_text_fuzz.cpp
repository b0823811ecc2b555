// The whole-number reader against a model written from its contract alone: blanks, a sign,
// decimal digits or "$" and hexadecimal digits to the end, inside the signed 32-bit range.
#include "fuzz/model_check.h"
#include "platform/integer_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::int64_t> Model(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string rest(text.substr(start));
    bool negative = false;
    // The sign comes before the "$", and a blank after either one fails the digit check.
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    const bool hex = !rest.empty() && rest[0] == '$';
    if (hex)
        rest.erase(0, 1);
    const std::string digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (rest.empty() || rest.find_first_not_of(digits) != std::string::npos)
        return std::nullopt;
    // Without leading zeros the length bounds the value: at most 8 hexadecimal or 10 decimal
    // digits, which stoll can hold in 64 bits.
    rest.erase(0, std::min(rest.find_first_not_of('0'), rest.size() - 1));
    if (rest.size() > (hex ? 8u : 10u))
        return std::nullopt;
    const std::int64_t magnitude = std::stoll(rest, nullptr, hex ? 16 : 10);
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The range applies to the signed result, so "-$80000000" gives -2147483648 while "$80000000"
    // is refused instead of wrapping to a negative number.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The whole input is the text, so an empty input is tested too and must be refused.
    dayvane::fuzz::CheckAgainstModel(
        text, Model(text), [&] { return std::int64_t{dayvane::platform::StrToInt(text)}; },
        "' is not a valid integer value");
    return 0;
}
