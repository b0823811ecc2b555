/*
 * Checks the memo's length caption and the adding of memo lines to a day. The accepted cases all
 * aim at day 5 and compare the stored text. The refused ones compare the error message and then
 * confirm that no day received anything.
 */
#include "messages/message_entry.h"
#include "platform/runtime_error.h"
#include "testing/raised.h"

#include <gtest/gtest.h>

namespace dayvane::messages {
namespace {

TEST(CountCaption, CountsEachLineBreakAsTwoCharacters) {
    EXPECT_EQ(CountCaption(""), "Message : (0/600 chars)");
    EXPECT_EQ(CountCaption("abc"), "Message : (3/600 chars)");
    EXPECT_EQ(CountCaption("abc\n"), "Message : (5/600 chars)");
    // Each line break counts two, so this is 1 + 2 + 2 + 1 = 6. The next text ends in a two-byte
    // character that counts once, giving 4.
    EXPECT_EQ(CountCaption("a\n\nb"), "Message : (6/600 chars)");
    EXPECT_EQ(CountCaption("caf\xc3\xa9"), "Message : (4/600 chars)");
}

struct AddCase {
    const char* Name;
    std::vector<std::string> Lines;
    int Times;
    std::string DayText;
    std::string Expected;
};

void PrintTo(const AddCase& c, std::ostream* out) {
    *out << c.Name;
}

class AddMessageAppends : public testing::TestWithParam<AddCase> {};

TEST_P(AddMessageAppends, EachLineFollowedByABreak) {
    calendar::DayMessages messages;
    for (int time = 0; time < GetParam().Times; ++time)
        AddMessage(GetParam().Lines, GetParam().DayText, messages);
    // Day 5 is fixed here, so the day text of a new case must read as 5 unless its memo is empty.
    EXPECT_EQ(messages.Text(5), GetParam().Expected);
    for (int day = 1; day <= 31; ++day)
        EXPECT_TRUE(day == 5 || !messages.HasMessage(day)) << "day " << day;
}

// " 5" and "+5" show that the day field takes a leading blank or plus sign. "not read" is no
// number, so the empty memo passes only because the day is never parsed.
INSTANTIATE_TEST_SUITE_P(
    Memos, AddMessageAppends,
    testing::Values(AddCase{"OneLine", {"Dentist"}, 1, "5", "Dentist<BR>"},
                    AddCase{"AddedTwice", {"Dentist"}, 2, "5", "Dentist<BR>Dentist<BR>"},
                    AddCase{"EmptyMiddleLine", {"A", "", "B"}, 1, " 5", "A<BR><BR>B<BR>"},
                    AddCase{"MarkupKept", {R"(<b>"x"</b> &)"}, 1, "+5", R"(<b>"x"</b> &<BR>)"},
                    AddCase{"EmptyMemo", {}, 1, "not read", ""}),
    [](const auto& test) { return std::string(test.param.Name); });

class AddMessageRejects : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(AddMessageRejects, TheDayFieldAndAppendsNothing) {
    calendar::DayMessages messages;
    const std::string day = GetParam().first;
    EXPECT_EQ(
        test::RaisedMessage<platform::RuntimeError>([&] { AddMessage({"line"}, day, messages); }),
        GetParam().second);
    for (int slot = 1; slot <= 31; ++slot)
        EXPECT_FALSE(messages.HasMessage(slot));
}

// The first two messages come from reading the number, the other three from the range check on a
// number that was read.
INSTANTIATE_TEST_SUITE_P(DayFields, AddMessageRejects,
                         testing::Values(std::pair{"abc", "'abc' is not a valid integer value"},
                                         std::pair{"", "'' is not a valid integer value"},
                                         std::pair{"0", "'0' is not a day of the month (1-31)"},
                                         std::pair{"32", "'32' is not a day of the month (1-31)"},
                                         std::pair{"-1", "'-1' is not a day of the month (1-31)"}));

} // namespace
} // namespace dayvane::messages
