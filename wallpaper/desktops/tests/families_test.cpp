/*
 * Checks the commands that the desktop families form, as data: a backdrop and the probe's text go
 * into Set, and the programs and arguments it returns are compared with the expected ones. Tables
 * of cases drive the plain comparisons and sway's output names; single tests look at quoting,
 * Plasma's script, reading back, probes, placing and file URIs. The backdrops at the top are
 * shared and constant, and refusals are checked by their exact message.
 */
#include "wallpaper/desktops/family.h"
#include "wallpaper/desktops/route.h"

#include "testing/raised.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dayvane::wallpaper {

void PrintTo(const process::Command& command, std::ostream* out) {
    *out << command.Program;
    for (const std::string& argument : command.Arguments)
        *out << " '" << argument << "'";
}

namespace {

const std::string Image = "/home/ann/.local/share/dayvane/wallpaper-1-0.png";
const std::string ImageUri = "file:///home/ann/.local/share/dayvane/wallpaper-1-0.png";
const std::string Right = "/home/ann/.local/share/dayvane/wallpaper-1-1.png";

// One screen, and two: a portrait one on the left, a 2x one on the right. A desktop that spans
// one image across them is given their composition, which every screen names.
const screens::Backdrop OneScreen = {{{{"", 0, 0, 1920, 1080, 1}, Image}}, Image};
// The right screen starts at x = 1080, where the left one's width ends. Whole repeats the first
// screen's image, so a family that takes a single image is expected to set Image, not Right.
const screens::Backdrop EachScreen = {
    {{{"HDMI-1", 0, 0, 1080, 1920, 1}, Image}, {{"DP-1", 1080, 0, 1280, 720, 2}, Right}}, Image};
const screens::Backdrop Spanned = {
    {{{"HDMI-1", 0, 0, 1080, 1920, 1}, Image}, {{"DP-1", 1080, 0, 1280, 720, 2}, Image}}, Image};

// Via chooses the family whose Set runs; Probe is the text its probe command would have printed.
// Expected is compared whole, so the order of the commands counts too.
struct CommandsCase {
    const char* Name;
    desktops::Route Via;
    screens::Backdrop Shown;
    std::string Probe;
    std::vector<process::Command> Expected;
};

void PrintTo(const CommandsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SetCommandsTest : public testing::TestWithParam<CommandsCase> {};

// Only the family pointer of the route takes part: its Name and Tool do not reach Set, so "Unity"
// and "GNOME" are served by the same function.
TEST_P(SetCommandsTest, FormsTheDesktopsOwnCommands) {
    EXPECT_EQ(GetParam().Via.Desktops->Set(GetParam().Shown, GetParam().Probe),
              GetParam().Expected);
}

// One key to a line, as the probe lists them. The picture-uri-dark line is what makes the first
// case expect three commands, where a list without it expects two.
const std::string GnomeKeys = "color-shading-type\npicture-opacity\npicture-options\n"
                              "picture-uri\npicture-uri-dark\nprimary-color\n";

// Of the four properties in the first Xfce case, the two ending in last-image give a command each
// and the others none. In the second, monitorDP-10 has to get the first screen's image: matching
// it to DP-1 by prefix would give it Right. One screen expects "zoom" and the composition
// "spanned"; MATE gets a plain path where GNOME and Cinnamon get a URI. The portal's empty list is
// a result, not an error, since it is reached without a command.
INSTANTIATE_TEST_SUITE_P(
    Routes, SetCommandsTest,
    testing::Values(
        CommandsCase{
            "GNOME 42 and later: both picture keys",
            {&desktops::Gnome, "GNOME", "gsettings"},
            OneScreen,
            GnomeKeys,
            {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{
            "GNOME before 42: no dark key",
            {&desktops::Gnome, "Unity", "gsettings"},
            OneScreen,
            "picture-options\npicture-uri\n",
            {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{
            "GNOME, two screens: one image spanned across them",
            {&desktops::Gnome, "GNOME", "gsettings"},
            Spanned,
            "picture-options\npicture-uri\n",
            {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "spanned"}}}},
        CommandsCase{
            "Cinnamon",
            {&desktops::Cinnamon, "Cinnamon", "gsettings"},
            OneScreen,
            "",
            {{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.cinnamon.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{
            "Cinnamon, two screens",
            {&desktops::Cinnamon, "Cinnamon", "gsettings"},
            Spanned,
            "",
            {{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", ImageUri}},
             {"gsettings",
              {"set", "org.cinnamon.desktop.background", "picture-options", "spanned"}}}},
        CommandsCase{"MATE takes a file name",
                     {&desktops::Mate, "MATE", "gsettings"},
                     Spanned,
                     "",
                     {{"gsettings", {"set", "org.mate.background", "picture-filename", Image}},
                      {"gsettings", {"set", "org.mate.background", "picture-options", "spanned"}}}},
        CommandsCase{"Xfce: every monitor and workspace",
                     {&desktops::Xfce, "Xfce", "xfconf-query"},
                     OneScreen,
                     "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                     "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                     "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                     "/desktop-icons/file-icons/show-home\n",
                     {{"xfconf-query",
                       {"-c", "xfce4-desktop", "-p",
                        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s", Image}},
                      {"xfconf-query",
                       {"-c", "xfce4-desktop", "-p",
                        "/backdrop/screen0/monitoreDP-1/workspace1/last-image", "-s", Image}}}},
        CommandsCase{"Xfce: each monitor its screen's image, one no screen names the first's",
                     {&desktops::Xfce, "Xfce", "xfconf-query"},
                     EachScreen,
                     "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                     "/backdrop/screen0/monitorDP-1/workspace0/last-image\n"
                     "/backdrop/screen0/monitorDP-10/workspace0/last-image\n",
                     {{"xfconf-query",
                       {"-c", "xfce4-desktop", "-p",
                        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s", Image}},
                      {"xfconf-query",
                       {"-c", "xfce4-desktop", "-p",
                        "/backdrop/screen0/monitorDP-1/workspace0/last-image", "-s", Right}},
                      {"xfconf-query",
                       {"-c", "xfce4-desktop", "-p",
                        "/backdrop/screen0/monitorDP-10/workspace0/last-image", "-s", Image}}}},
        CommandsCase{"sway, the file quoted for its parser",
                     {&desktops::Sway, "sway", "swaymsg"},
                     OneScreen,
                     "",
                     {{"swaymsg", {"output", "*", "bg", "\"'" + Image + "'\"", "fill"}}}},
        CommandsCase{"sway: every output, then each named one, in one command line",
                     {&desktops::Sway, "sway", "swaymsg"},
                     EachScreen,
                     "",
                     {{"swaymsg",
                       {"output", "*", "bg", "\"'" + Image + "'\"", "fill", ";", "output",
                        "\"HDMI-1\"", "bg", "\"'" + Image + "'\"", "fill", ";", "output",
                        "\"DP-1\"", "bg", "\"'" + Right + "'\"", "fill"}}}},
        CommandsCase{"LXQt",
                     {&desktops::Lxqt, "LXQt", "pcmanfm-qt"},
                     EachScreen,
                     "",
                     {{"pcmanfm-qt", {"--set-wallpaper", Image, "--wallpaper-mode", "zoom"}}}},
        CommandsCase{"the portal takes no command",
                     {&desktops::Portal, "desktop portal", ""},
                     EachScreen,
                     "",
                     {}}));

// sway splits its command line at blanks outside quotes, a backslash keeping the character after
// it, puts its variables in place even within quotes, puts a backslash between two blanks in a row,
// then expands the path as a shell word: what it would act on stands outside the single quotes,
// after a backslash.
TEST(SetCommands, SwayQuotesThePathForItsSplittingItsVariablesAndItsExpansion) {
    // A raw string, so each backslash and quote belongs to the path, which also has two blanks in
    // a row and both forms of command substitution.
    const std::string path = R"(/home/a  b'c"d$(touch x)`y`\"e/x.png)";
    const auto commands = desktops::Sway.Set({{{{"DP-1", 0, 0, 9, 9, 1}, path}}, path}, "");
    ASSERT_EQ(commands.size(), 1u);
    // Five arguments for "*" and six for DP-1, which begin with the ";": the path stands at 3 and
    // 9, the output's name at 7.
    ASSERT_EQ(commands[0].Arguments.size(), 11u);
    // After /home/a the single quotes close, each blank is written after a backslash, and they
    // open again for b. The parentheses and backticks stay inside single quotes, where the shell
    // leaves them alone; the $ stands outside, after its backslash. The path's own backslash and
    // the quote after it each get one more.
    EXPECT_EQ(commands[0].Arguments[3],
              R"("'/home/a'\ \ 'b'\''c'\"'d'\$'(touch'\ 'x)`y`'\\\"'e/x.png'")");
}

struct NameCase {
    const char* Name;
    std::string Output;
    std::string Given; // empty where it is refused
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.Name;
}

class SwayOutputName : public testing::TestWithParam<NameCase> {};

// An output's name is only split into words: each part of it in the quotes that keep it whole.
// sway keeps every backslash and replaces its variables within quotes too: a name that holds
// either, or a control character, is refused before any command is sent.
TEST_P(SwayOutputName, IsQuotedSoThatSwayKeepsItWholeOrRefused) {
    const std::string path = "/home/ann/x.png";
    const screens::Backdrop shown = {{{{GetParam().Output, 0, 0, 9, 9, 1}, path}}, path};
    // An empty Given can mark a refusal because QuotedName gives at least a pair of quotes, even
    // for an empty name.
    if (GetParam().Given.empty()) {
        EXPECT_EQ(test::RaisedMessage<std::runtime_error>([&] { desktops::Sway.Set(shown, ""); }),
                  "sway cannot be given the screen " + GetParam().Output +
                      ": its name holds a backslash, a $ or a control character, which "
                      "sway does not take as they are");
        return;
    }
    const auto commands = desktops::Sway.Set(shown, "");
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].Arguments.size(), 11u);
    EXPECT_EQ(commands[0].Arguments[7], GetParam().Given);
}

// DP-1 "Dell" starts in double quotes; its first " needs single ones, which then last to the end,
// since the kind changes only when a character demands it. x"y'z changes twice: x, then "y, then
// 'z. The lambda makes Name part of the test's own name, so it has to be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, SwayOutputName,
    testing::Values(NameCase{"Plain", "HDMI-A-1", R"("HDMI-A-1")"},
                    NameCase{"WithBlanks", "Dell  U2720Q", R"("Dell  U2720Q")"},
                    NameCase{"EndingInAQuote", R"(DP-1 "Dell")", R"("DP-1 "'"Dell"')"},
                    NameCase{"WithBothQuotes", R"(x"y'z)", R"("x"'"y'"'z")"},
                    NameCase{"WithABackslash", R"(a\b)", ""},
                    NameCase{"EndingInABackslash", R"(a\)", ""},
                    NameCase{"WithAVariable", "out$mod", ""},
                    NameCase{"WithALineBreak", "a\nb", ""}),
    [](const testing::TestParamInfo<NameCase>& param) { return param.param.Name; });

// The path is refused while the arguments are still being built, so no command comes back, and the
// message holds the path with its line break as it is.
TEST(SetCommands, SwayRefusesAPathWithAControlCharacter) {
    const std::string path = "/home/a\nb/x.png";
    EXPECT_EQ(test::RaisedMessage<std::runtime_error>([&] {
                  desktops::Sway.Set({{{{"DP-1", 0, 0, 9, 9, 1}, path}}, path}, "");
              }),
              "sway cannot be given the image " + path +
                  ": its name holds a line break or another control character");
}

// The shell's scripting finds each desktop's screen by its place and size; a desktop of no
// screen of ours gets the first screen's image. Paths go in as URIs, which end no string.
TEST(SetCommands, PlasmaGivesEachScreensDesktopItsImageThroughTheShellsScript) {
    // A double quote, a backslash and a single quote could each end or change a string in the
    // script. In the URI they become %22, %5C and %27.
    const std::string odd = "/home/ann/a\"b\\c'.png";
    const auto commands = desktops::Plasma.Set(
        {{EachScreen.Screens[0], {EachScreen.Screens[1].Where, odd}}, Image}, "");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Program, "dbus-send");
    const std::vector<std::string>& arguments = commands[0].Arguments;
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.end() - 1),
              (std::vector<std::string>{"--session", "--print-reply", "--dest=org.kde.plasmashell",
                                        "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
    const std::string& script = arguments.back();
    // Each row is x, y, width, height and URI; the scale of 2 on DP-1 does not appear. The
    // "string:" in front is how dbus-send is told the argument's type.
    EXPECT_TRUE(
        script.starts_with("string:var screens = [[0,0,1080,1920,\"" + ImageUri +
                           "\"],[1080,0,1280,720,\"file:///home/ann/a%22b%5Cc%27.png\"],];"))
        << script;
    EXPECT_NE(script.find("var whole = \"" + ImageUri + "\";"), std::string::npos) << script;
    EXPECT_NE(script.find("desktop.writeConfig(\"Image\", image);"), std::string::npos);

    EXPECT_NE(script.find("var live = \"\";"), std::string::npos) << script;

    // Where the shell refuses scripts, its own tool sets the first screen's image on all.
    ASSERT_NE(desktops::Plasma.Otherwise, nullptr);
    // One command for two screens: Right is not set anywhere on this way.
    EXPECT_EQ(desktops::Plasma.Otherwise(EachScreen),
              (std::vector<process::Command>{{"plasma-apply-wallpaperimage", {Image}}}));
}

// The page live: each desktop gets our wallpaper, its screen's image beneath and the page's
// address, which the script takes as it is.
TEST(SetCommands, PlasmaShowsTheLivePageThroughOurWallpaper) {
    screens::Backdrop live = EachScreen;
    // Has a ? and two &, which must reach the script unencoded for the page to get its three
    // parameters.
    live.LivePage = "file:///home/ann/.local/share/dayvane/month.html?cover=1&today=1&set=9";
    const auto commands = desktops::Plasma.Set(live, "");
    ASSERT_EQ(commands.size(), 1u);
    const std::string& script = commands[0].Arguments.back();
    EXPECT_NE(script.find("var live = \"" + live.LivePage + "\";"), std::string::npos) << script;
    EXPECT_NE(script.find("desktop.wallpaperPlugin = \"com.tamrik.Dayvane.Live\";"),
              std::string::npos)
        << script;
    // The group names the same plugin as above: a Page written under another plugin's group would
    // not reach this wallpaper.
    EXPECT_NE(script.find("desktop.currentConfigGroup = [\"Wallpaper\", "
                          "\"com.tamrik.Dayvane.Live\", \"General\"];"),
              std::string::npos);
    EXPECT_NE(script.find("desktop.writeConfig(\"Page\", live);"), std::string::npos);
}

// The checks come in the order of the listing. Each pairs a command that asks for one property
// with the image it should hold: Image for HDMI-1, Right for DP-1, even on workspace1.
TEST(ReadBack, EachXfceMonitorIsCheckedForItsOwnImage) {
    const auto commands = desktops::Xfce.ReadBack(
        EachScreen, "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                    "/backdrop/screen0/monitorDP-1/workspace1/last-image\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Image, Image);
    EXPECT_EQ(commands[1].Asks,
              (process::Command{"xfconf-query",
                                {"-c", "xfce4-desktop", "-p",
                                 "/backdrop/screen0/monitorDP-1/workspace1/last-image"}}));
    EXPECT_EQ(commands[1].Image, Right);
}

// The listing has a property, but none that holds a background image. An empty list of commands
// would look like the portal's normal result.
TEST(SetCommands, XfceWithoutABackgroundPropertyIsAnError) {
    EXPECT_EQ(test::RaisedMessage<std::runtime_error>(
                  [] { desktops::Xfce.Set(OneScreen, "/desktop-icons/style\n"); }),
              "Xfce shows no background that could be set");
}

// GNOME's answer tells whether there is a dark key, Xfce's which monitors and workspaces there
// are. Plasma forms its commands without asking, so its optional is empty.
TEST(ProbeCommand, ReadsTheKeysOnlyWhereTheyDecideTheCommands) {
    EXPECT_EQ(desktops::Gnome.Probe,
              (process::Command{"gsettings", {"list-keys", "org.gnome.desktop.background"}}));
    EXPECT_EQ(desktops::Xfce.Probe,
              (process::Command{"xfconf-query", {"-c", "xfce4-desktop", "-l"}}));
    EXPECT_EQ(desktops::Plasma.Probe, std::nullopt);
}

// Only the desktops whose set changes the placing keep the user's, with their own schema.
TEST(Placing, IsReadAndPutBackWhereASetChangesIt) {
    EXPECT_EQ(desktops::Mate.ReadPlacing,
              (process::Command{"gsettings", {"get", "org.mate.background", "picture-options"}}));
    ASSERT_NE(desktops::Cinnamon.PutPlacing, nullptr);
    // The value goes back with the single quotes it was read with: gsettings prints a string in
    // that form and takes it again.
    EXPECT_EQ(desktops::Cinnamon.PutPlacing("'centered'"),
              (process::Command{
                  "gsettings",
                  {"set", "org.cinnamon.desktop.background", "picture-options", "'centered'"}}));
    EXPECT_EQ(desktops::Sway.ReadPlacing, std::nullopt);
    // A family that leaves the placing alone has a null function here, to be tested before it is
    // called.
    EXPECT_EQ(desktops::Xfce.PutPlacing, nullptr);
}

TEST(FileUri, EncodesEveryByteOutsideThePlainSet) {
    // Bytes are encoded, not characters: é is C3 A9 in UTF-8 and becomes %C3%A9. A bare # would
    // begin a fragment and a bare % an escape, so they turn into %23 and %25.
    EXPECT_EQ(desktops::FileUri("/home/ann/My Pictures/ca\xC3\xA9#1%.png"),
              "file:///home/ann/My%20Pictures/ca%C3%A9%231%25.png");
}

} // namespace
} // namespace dayvane::wallpaper
