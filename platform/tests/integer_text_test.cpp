/*
 * Checks the conversion of text to a 32-bit integer: accepted texts must give their exact value,
 * and refused ones a ConvertError that quotes the text unchanged.
 */
#include "platform/integer_text.h"
#include "platform/runtime_error.h"
#include "testing/raised.h"

#include <gtest/gtest.h>

namespace dayvane::platform {
namespace {

struct Accepted {
    const char* Text;
    std::int32_t Value;
};

void PrintTo(const Accepted& c, std::ostream* out) {
    *out << '"' << c.Text << '"';
}

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, ReadsTheValue) {
    EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value);
}

// Leading spaces, one sign and a $ for hexadecimal are accepted, the sign standing before the $.
// The lowest value is written as a subtraction because 2147483648 alone does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(WholeNumbers, StrToIntAccepts,
                         testing::Values(Accepted{"2000", 2000}, Accepted{" 2000", 2000},
                                         Accepted{"   99", 99}, Accepted{"+5", 5},
                                         Accepted{"-5", -5}, Accepted{"007", 7}, Accepted{"-0", 0},
                                         Accepted{"$FF", 255}, Accepted{"$ff", 255},
                                         Accepted{"-$10", -16}, Accepted{"2147483647", 2147483647},
                                         Accepted{"-2147483648", -2147483647 - 1},
                                         Accepted{"$7FFFFFFF", 2147483647}));

class StrToIntRejects : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntRejects, RaisesTheConversionErrorWithTheText) {
    const std::string text = GetParam();
    EXPECT_EQ(test::RaisedMessage<ConvertError>([&] { StrToInt(text); }),
              "'" + text + "' is not a valid integer value");
}

// Trailing spaces and a leading tab are refused, unlike leading spaces. $80000000 is 2147483648,
// one above the highest value, and must not wrap round to a negative number.
INSTANTIATE_TEST_SUITE_P(NotWholeNumbers, StrToIntRejects,
                         testing::Values("", "   ", "2000 ", "2O00", "-", "+", "$", "+-1", "1.5",
                                         "\t5", "0x10", "$G", "1e3", "2147483648", "-2147483649",
                                         "$80000000", "99999999999999999999"));

} // namespace
} // namespace dayvane::platform
