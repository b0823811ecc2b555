// The companion's command line as a user types it: what is wrong is said, and nothing is done.
#include "wallpaper/tests/companion.h"

#include <gtest/gtest.h>

namespace dayvane::test {
namespace {

// One command line with the exit code and the complaint it must give. In the table, 2 goes with
// arguments refused as written, and 1 with a request that is well formed but cannot be carried
// out.
struct UsageCase {
    const char* Name;
    QStringList Arguments;
    int ExitCode;
    const char* Complaint;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase; without it a failure prints the bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.Name;
}

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongAndFails) {
    // A fresh session for each case: RefreshBeforeAnySet needs a state folder in which nothing was
    // ever set.
    CompanionSession session;
    const CompanionRun run = session.Run(GetParam().Arguments);
    EXPECT_EQ(run.ExitCode, GetParam().ExitCode);
    EXPECT_TRUE(run.Errors.contains(QString("dayvane-wallpaper: ") + GetParam().Complaint))
        << run.Errors.toStdString();
    // Images() gives an empty list for a folder that was never made, so this holds whether or not
    // the program created it.
    EXPECT_EQ(session.Images().size(), 0u);
}

// BadDate fails on its form; NoSuchDay has the right form, but 2027 is not a leap year and its
// February ends on the 28th. The names become part of the test names, so they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageTest,
    testing::Values(
        UsageCase{"NoMode",
                  {"--size", "10x10"},
                  2,
                  "give one PAGE, or --refresh, or --resume, or --stop"},
        UsageCase{"TwoPages",
                  {"a.html", "b.html"},
                  2,
                  "give one PAGE, or --refresh, or --resume, or --stop"},
        UsageCase{"OutputWithoutPage",
                  {"--output", "x.png"},
                  2,
                  "give one PAGE, or --refresh, or --resume, or --stop"},
        UsageCase{"PageAndStop",
                  {"--stop", "a.html"},
                  2,
                  "give one PAGE, or --refresh, or --resume, or --stop"},
        UsageCase{"BadSize", {"--size", "wide", "a.html"}, 2, "--size takes WIDTHxHEIGHT"},
        UsageCase{"BadDate",
                  {"--today", "15/02/2015", "a.html"},
                  2,
                  "--today takes a date as YYYY-MM-DD"},
        UsageCase{"NoSuchDay",
                  {"--today", "2027-02-29", "a.html"},
                  2,
                  "--today 2027-02-29: there is no such day"},
        UsageCase{"UnknownOption", {"--wallpaper"}, 2, "Unknown option 'wallpaper'."},
        UsageCase{"MissingPage",
                  {"--output", "x.png", "/nowhere/page.html"},
                  1,
                  "The page /nowhere/page.html cannot be read"},
        UsageCase{"RefreshBeforeAnySet", {"--refresh"}, 1, "No background has been set yet"}),
    [](const testing::TestParamInfo<UsageCase>& param) { return param.param.Name; });

// Without arguments the Background window's own program takes over, and it says when there is
// no display to show it on.
TEST(Usage, WithoutArgumentsTheWindowTakesOverAndNeedsADisplay) {
    CompanionSession session;
    // The session sets an offscreen platform, which needs no display; it has to go before the lack
    // of one can show.
    session.Unset("QT_QPA_PLATFORM");
    session.Unset("DISPLAY");
    session.Unset("WAYLAND_DISPLAY");
    const CompanionRun run = session.Run({});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors,
              "dayvane-wallpaper: There is no display to show the Dayvane Background window on\n");
}

TEST(Usage, HelpNamesEveryMode) {
    CompanionSession session;
    const CompanionRun run = session.Run({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* option :
         {"PAGE", "--output", "--refresh", "--resume", "--stop", "--size", "--today"})
        EXPECT_TRUE(run.Output.contains(option)) << option;
}

} // namespace
} // namespace dayvane::test
