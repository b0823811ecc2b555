/*
 * Compares the commands that each desktop family forms for an image with the exact programs and
 * arguments expected. Probe output is handed in as a string, so a row can imitate a desktop
 * version or a monitor layout that the test machine lacks. Separate tests cover the quoting for
 * sway, the Xfce error, the probe commands themselves and the encoding of file URIs.
 */
#include "wallpaper/client/route.h"
#include "wallpaper/desktops/family.h"

#include "tests/support/raised.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dayvane::wallpaper {

void PrintTo(const Command& command, std::ostream* out) {
    *out << command.Program;
    // Quoted one by one so that a failure message shows where an argument with blanks begins and
    // ends. The quotes are for reading only; nothing inside an argument is escaped.
    for (const std::string& argument : command.Arguments)
        *out << " '" << argument << "'";
}

namespace {

const std::string Image = "/home/ann/.local/share/dayvane/wallpaper-1-0.png";
const std::string ImageUri = "file:///home/ann/.local/share/dayvane/wallpaper-1-0.png";

struct CommandsCase {
    const char* Name;
    Route Via;
    // Handed to Set as the output of the probe command. Only the GNOME and Xfce rows fill it in.
    std::string Probe;
    // Compared as a whole, so the order and the number of commands count too; the portal row
    // expects an empty list.
    std::vector<Command> Expected;
};

void PrintTo(const CommandsCase& c, std::ostream* out) {
    *out << c.Name;
}

class SetCommandsTest : public testing::TestWithParam<CommandsCase> {};

TEST_P(SetCommandsTest, FormsTheDesktopsOwnCommands) {
    EXPECT_EQ(GetParam().Via.Desktops->Set(Image, GetParam().Probe), GetParam().Expected);
}

// One key to a line, as a key listing prints them. The line that matters is picture-uri-dark: with
// it Set forms three commands, without it two.
const std::string GnomeKeys = "color-shading-type\npicture-opacity\npicture-options\n"
                              "picture-uri\npicture-uri-dark\nprimary-color\n";

// The Xfce row lists four properties and expects two commands, one for each path ending in
// last-image; image-style and the desktop icon property are passed over.
INSTANTIATE_TEST_SUITE_P(
    Routes, SetCommandsTest,
    testing::Values(
        CommandsCase{
            "GNOME 42 and later: both picture keys",
            {&desktops::Gnome, "GNOME", "gsettings"},
            GnomeKeys,
            {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{
            "GNOME before 42: no dark key",
            {&desktops::Gnome, "Unity", "gsettings"},
            "picture-options\npicture-uri\n",
            {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{
            "Cinnamon",
            {&desktops::Cinnamon, "Cinnamon", "gsettings"},
            "",
            {{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", ImageUri}},
             {"gsettings", {"set", "org.cinnamon.desktop.background", "picture-options", "zoom"}}}},
        CommandsCase{"MATE takes a file name",
                     {&desktops::Mate, "MATE", "gsettings"},
                     "",
                     {{"gsettings", {"set", "org.mate.background", "picture-filename", Image}},
                      {"gsettings", {"set", "org.mate.background", "picture-options", "zoom"}}}},
        CommandsCase{"KDE Plasma",
                     {&desktops::Plasma, "KDE Plasma", "plasma-apply-wallpaperimage"},
                     "",
                     {{"plasma-apply-wallpaperimage", {Image}}}},
        CommandsCase{"Xfce: every monitor and workspace",
                     {&desktops::Xfce, "Xfce", "xfconf-query"},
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
        CommandsCase{"sway, the file quoted for its parser",
                     {&desktops::Sway, "sway", "swaymsg"},
                     "",
                     {{"swaymsg", {"output", "*", "bg", "\"'" + Image + "'\"", "fill"}}}},
        CommandsCase{"LXQt",
                     {&desktops::Lxqt, "LXQt", "pcmanfm-qt"},
                     "",
                     {{"pcmanfm-qt", {"--set-wallpaper", Image, "--wallpaper-mode", "zoom"}}}},
        CommandsCase{
            "the portal takes no command", {&desktops::Portal, "desktop portal", ""}, "", {}}));

// sway splits its command line at blanks outside double quotes, keeping a backslash before a
// quote, then expands the path as a shell word: single quotes keep every character as it is.
TEST(SetCommands, SwayQuotesThePathForItsSplittingAndItsExpansion) {
    const auto commands = desktops::Sway.Set(R"(/home/a b'c"d$(touch x)`y`\e/x.png)", "");
    // Stops the test here if the list is empty, since the next line indexes into it.
    ASSERT_EQ(commands.size(), 1u);
    // Argument 3 is the path, after output, * and bg. Both kinds of quote in it step out of the
    // single quotes, take a backslash and step back in: ' becomes '\'' and " becomes '\"'. The
    // blank, the dollar sign, the backticks and the lone backslash before e stay as they are,
    // because the single quotes cover them.
    EXPECT_EQ(commands[0].Arguments[3], R"("'/home/a b'\''c'\"'d$(touch x)`y`\e/x.png'")");
}

TEST(SetCommands, XfceWithoutABackgroundPropertyIsAnError) {
    // The probe text names a property, but none for a background image. Set must raise here,
    // because an empty list of commands is already the normal result for the portal.
    EXPECT_EQ(test::RaisedMessage<std::runtime_error>(
                  [] { desktops::Xfce.Set(Image, "/desktop-icons/style\n"); }),
              "Xfce shows no background that could be set");
}

TEST(ProbeCommand, ReadsTheKeysOnlyWhereTheyDecideTheCommands) {
    // GNOME is probed to learn whether the dark key exists, and Xfce because the listing supplies
    // the property paths to set. Plasma's single command is the same everywhere, so it has no
    // probe.
    EXPECT_EQ(desktops::Gnome.Probe,
              (Command{"gsettings", {"list-keys", "org.gnome.desktop.background"}}));
    EXPECT_EQ(desktops::Xfce.Probe, (Command{"xfconf-query", {"-c", "xfce4-desktop", "-l"}}));
    EXPECT_EQ(desktops::Plasma.Probe, std::nullopt);
}

TEST(FileUri, EncodesEveryByteOutsideThePlainSet) {
    // Encoding goes byte by byte: the accented letter is two bytes in UTF-8 and becomes %C3%A9,
    // the blank %20, # %23 and % itself %25, while slashes stay. In the literal, # also ends the
    // escape \xA9; a hex digit in its place would be read as part of it.
    EXPECT_EQ(FileUri("/home/ann/My Pictures/ca\xC3\xA9#1%.png"),
              "file:///home/ann/My%20Pictures/ca%C3%A9%231%25.png");
}

} // namespace
} // namespace dayvane::wallpaper
