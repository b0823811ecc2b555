// A desktop tool that fails is reported in its own words, without the marks of its log lines;
// one that says nothing on its error output, by what it printed (swaymsg's JSON errors).
#include "wallpaper/process/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace dayvane::wallpaper {
namespace {

// A failing tool: what it prints on each stream and the whole message expected from it. Output
// comes last with a default, so cases that print nothing there leave it out.
struct FailureCase {
    const char* Name;
    std::string ErrorOutput;
    std::string Said;
    std::string Output = "";
};

// GoogleTest finds this overload by the argument's type and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.Name;
}

class ToolFailure : public testing::TestWithParam<FailureCase> {};

// After sh -c, the first argument past the script is $0 and the next is $1, so both texts reach
// printf as data, with no quoting needed. Exit code 3 makes RunCommand raise.
TEST_P(ToolFailure, ReadsAsWords) {
    // A tool that says its piece and fails.
    const process::Command tool{"sh",
                                {"-c", "printf '%s' \"$0\" >&2; printf '%s' \"$1\"; exit 3",
                                 GetParam().ErrorOutput, GetParam().Output}};
    try {
        process::RunCommand(tool);
        FAIL() << "the tool's failure was not raised";
    } catch (const process::CommandFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), GetParam().Said);
        // The tool ran to its end and returned a code, so it counts as refused, unlike one that
        // crashed or was stopped.
        EXPECT_TRUE(failure.Refused());
    }
}

// In the X server case two lines are marks alone and vanish, and the other two are joined by "; ".
// In sway's JSON the first result has no error and is passed over. In the last case the spaces
// stand at 390, 395 and 398 and the word "the" runs across index 400, so the text is cut at 398,
// after "of", and the ellipsis follows as its three UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFailure,
    testing::Values(
        FailureCase{"SwaysLogLine",
                    "00:00:00.145 [ERROR] [swaymsg/main.c:419] Unable to retrieve socket path\n",
                    "sh failed: Unable to retrieve socket path"},
        FailureCase{"XServersMarksOverLines",
                    "(EE) \nFatal server error:\n(EE) Cannot open display\n(EE) \n",
                    "sh failed: Fatal server error:; Cannot open display"},
        FailureCase{"PlainWordsKept", "Failed to connect to bus: No medium found\n",
                    "sh failed: Failed to connect to bus: No medium found"},
        FailureCase{"NothingSaid", "", "sh failed with code 3"},
        FailureCase{"SwaysAnswerOnItsOutput", "",
                    "sh failed: Invalid output subcommand: ;.; Unknown/invalid command 'x'",
                    R"([ { "success": true }, { "success": false, "parse_error": true, )"
                    R"("error": "Invalid output subcommand: ;." }, { "success": false, )"
                    R"("error": "Unknown\/invalid command 'x'" } ])"},
        FailureCase{"WordsOnItsOutput", "", "sh failed: no such output", "no such output\n"},
        FailureCase{"ErrorOutputFirst", "the real complaint", "sh failed: the real complaint",
                    "[{\"error\": \"not this\"}]"},
        FailureCase{"LongCutAtAWord", std::string(390, 'a') + " tail of the long story",
                    "sh failed: " + std::string(390, 'a') + " tail of\xE2\x80\xA6"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.Name; });

} // namespace
} // namespace dayvane::wallpaper
