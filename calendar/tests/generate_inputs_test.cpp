/*
 * Checks that inputs written by Serialize come back unchanged from ParseInputs, and that damaged
 * text is refused with an exception. Everything supplies inputs with awkward values, and
 * ExpectSame compares two sets field by field. The damaged texts are made from the serialized form
 * of the same inputs, mostly by one small replacement each, so that a refusal can be put down to
 * that one change.
 */
#include "calendar/generate_inputs.h"

#include <gtest/gtest.h>

namespace dayvane::calendar {
namespace {

// The values include line feeds, blanks, an empty colour and bytes outside ASCII, which a format
// that ended its values at a line feed or blank would lose.
GenerateInputs Everything() {
    GenerateInputs inputs;
    inputs.Settings.DestinationText = "/home/ann/My Pages/june.html";
    inputs.Settings.YearText = " 2026";
    inputs.Settings.PositionIndex = Position::BottomRight;
    inputs.Settings.ResolutionIndex = Resolution::Size800x600;
    inputs.Settings.MonthIndex = Month::June;
    inputs.Settings.DateOrder = DateOrder::DayMonthYear;
    inputs.Settings.StandardColor = "abc";
    inputs.Settings.DateColor = "";
    inputs.Settings.MessageColor = "12\n34";
    inputs.Settings.BackgroundImage = "sky 1.jpg";
    inputs.Settings.FontFace = "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94";
    inputs.Dates = {platform::ShortDateOrder::DayMonthYear, '.'};
    inputs.Messages.Append(1, "first\nline<BR>");
    // The length is given because the text holds a NUL, at which a plain literal would end. The
    // literal has 29 characters, so 30 takes in its closing NUL as well.
    inputs.Messages.Append(31, std::string("nul \0 and 9 digits 123456789\n", 30));
    return inputs;
}

// A field added to the inputs must be added here too, or its loss would go unnoticed.
void ExpectSame(const GenerateInputs& read, const GenerateInputs& written) {
    const CalendarSettings& a = read.Settings;
    const CalendarSettings& b = written.Settings;
    EXPECT_EQ(a.DestinationText, b.DestinationText);
    EXPECT_EQ(a.YearText, b.YearText);
    EXPECT_EQ(a.PositionIndex, b.PositionIndex);
    EXPECT_EQ(a.ResolutionIndex, b.ResolutionIndex);
    EXPECT_EQ(a.MonthIndex, b.MonthIndex);
    EXPECT_EQ(a.DateOrder, b.DateOrder);
    EXPECT_EQ(a.StandardColor, b.StandardColor);
    EXPECT_EQ(a.DateColor, b.DateColor);
    EXPECT_EQ(a.MessageColor, b.MessageColor);
    EXPECT_EQ(a.BackgroundImage, b.BackgroundImage);
    EXPECT_EQ(a.FontFace, b.FontFace);
    EXPECT_EQ(read.Dates.Order, written.Dates.Order);
    EXPECT_EQ(read.Dates.Separator, written.Dates.Separator);
    for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day)
        EXPECT_EQ(read.Messages.Text(day), written.Messages.Text(day)) << "day " << day;
    EXPECT_EQ(read.Messages.HasNonAscii(), written.Messages.HasNonAscii());
}

TEST(GenerateInputs, AreReadBackAsWrittenWhateverBytesTheyHold) {
    const GenerateInputs written = Everything();
    ExpectSame(ParseInputs(Serialize(written)), written);
    ExpectSame(ParseInputs(Serialize(GenerateInputs{})), GenerateInputs{});
}

// Name also serves as the test's name, so it may hold only letters and digits.
struct DamageCase {
    const char* Name;
    std::string Text;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.Name;
}

// Changes the first occurrence. If `from` is not in the text, replace throws std::out_of_range, so
// a change of the format shows up instead of leaving the text undamaged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The replacements below rely on its form: a field's name, the length of its value, a line feed,
// then the value, as in "year 5" followed by " 2026".
const std::string Sound = Serialize(Everything());

class DamagedInputs : public testing::TestWithParam<DamageCase> {};

// Another type of exception fails the test as well, so a bad length or number must not surface as
// std::out_of_range or std::bad_alloc.
TEST_P(DamagedInputs, AreRefused) {
    EXPECT_THROW(ParseInputs(GetParam().Text), std::runtime_error);
}

// The huge length is 2^64 - 1, which wraps around when added to a 64-bit position. Months count
// from 0, so 12 is the first one out of range; its length is raised to 2 to leave the value as the
// one thing wrong.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedInputs,
    testing::Values(
        DamageCase{"Empty", ""}, DamageCase{"AnotherFile", "page=/a.html\n"},
        DamageCase{"CutShort", Sound.substr(0, Sound.size() - 5)},
        DamageCase{"LengthPastTheEnd", Replaced(Sound, "year 5\n", "year 99999\n")},
        DamageCase{"LengthNotANumber", Replaced(Sound, "year 5\n", "year five\n")},
        DamageCase{"HugeLength", Replaced(Sound, "year 5\n", "year 18446744073709551615\n")},
        DamageCase{"MonthOutOfRange", Replaced(Sound, "month 1\n5", "month 2\n12")},
        DamageCase{"NegativeChoice", Replaced(Sound, "position 1\n3", "position 2\n-1")},
        DamageCase{"MissingField", Replaced(Sound, "font-face", "font-fact")},
        DamageCase{"SeparatorOfTwo",
                   Replaced(Sound, "short-date-separator 1\n.", "short-date-separator 2\n..")}),
    [](const testing::TestParamInfo<DamageCase>& param) { return param.param.Name; });

// Made inside the test: in the table above, every test's process would build its 64 MiB first.
TEST(DamagedInputs, LongerThanTheBoundAreRefused) {
    EXPECT_THROW(ParseInputs(Sound + std::string(MaxInputsBytes, 'x')), std::runtime_error);
}

} // namespace
} // namespace dayvane::calendar
