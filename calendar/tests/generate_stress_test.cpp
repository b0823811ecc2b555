// Generate under load: every day holding 100 kB of messages, a thousand commands in one run.
#include "calendar/generate_command.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <string>

namespace dayvane::calendar {
namespace {

using dayvane::test::ReadBytes;
using dayvane::test::TempFolder;

constexpr std::size_t MessageBytes = 100 * 1024;
constexpr int Commands = 1000;

// Bytes the heap has handed out and not taken back, large mapped blocks included.
std::size_t HeapInUse() {
    const auto heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

TEST(GenerateStress, ThousandCommandsWithFullDaysKeepThePageExactAndTheHeapFlat) {
    TempFolder folder;
    CalendarSettings settings;
    settings.DestinationText = folder.File("calendar.html");
    settings.YearText = "2000";
    settings.MonthIndex =
        calendar::Month::December; // December 2000: six week rows, so day 31 takes the spare cell
    DayMessages messages;
    for (int day = 1; day <= 31; ++day)
        messages.Append(day,
                        std::string(MessageBytes - 4, static_cast<char>('a' + day % 26)) + "<BR>");
    ProgressRange bar;
    int finished = 0;
    const GenerateContext context{bar,
                                  [&](const auto&, const auto&) { ++finished; },
                                  {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026}};

    Generate(settings, messages, context);
    const std::string first = ReadBytes(settings.DestinationText);
    for (int day = 1; day <= 31; ++day) {
        const std::string panel = "<div ID=\"s" + std::to_string(day) +
                                  "\" class=\"box\" style=\"display:none\"><CENTER>" +
                                  messages.Text(day) + "</CENTER></div>\r\n";
        ASSERT_NE(first.find(panel), std::string::npos) << "day " << day;
    }

    Generate(settings, messages, context);
    const std::size_t baseline = HeapInUse();
    for (int command = 3; command <= Commands; ++command) {
        Generate(settings, messages, context);
        ASSERT_LE(HeapInUse(), baseline + 64 * 1024) << "after command " << command;
        if (command % 100 == 0) {
            ASSERT_EQ(ReadBytes(settings.DestinationText), first) << "command " << command;
        }
    }
    EXPECT_EQ(finished, Commands);
    EXPECT_EQ(folder.Listing(), "calendar.html\n"); // no temporary file left behind
}

} // namespace
} // namespace dayvane::calendar
