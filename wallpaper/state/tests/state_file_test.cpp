// The state file: read back as written, and anything else said to be damaged.
#include "testing/temp_folder.h"
#include "wallpaper/screens/screen.h"
#include "wallpaper/state/state_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace dayvane::wallpaper::state {
namespace {

using dayvane::test::TempFolder;

TEST(State, IsReadBackAsWritten) {
    TempFolder folder;
    const auto file = folder.Path() / "state" / "wallpaper";
    // Neither the file nor its folder exists yet: that is no state, not an error. WriteState below
    // has to make the folder.
    EXPECT_EQ(ReadState(file), std::nullopt);

    State written;
    written.Page = "/home/ann/My Calendar/june.html";
    written.Drawn = "/home/ann/.local/share/dayvane/month.html";
    // The first and last day a month can have, with one between.
    written.EventDays = {1, 17, 31};
    written.Desktop = "KDE Plasma";
    written.Image = "/home/ann/.local/share/dayvane/wallpaper-5-0.png";
    // A portrait screen left of the first, a little higher, and one whose name has blanks.
    written.Screens = {{{"DP-1", 0, 0, 1280, 720, 1.5}, written.Image},
                       {{"HDMI 2 ", -1080, -200, 1080, 1920, 1}, "/home/ann/w-5-1.png"}};
    // The quotes belong to the value and must come back with it.
    written.UsersOptions = "'zoom'";
    // The light and the dark picture as gsettings prints them; an empty one named ours.
    written.UsersPictures = {"'file:///usr/share/backgrounds/dunes.jpg'", "",
                             "\"file:///home/ann/Ann's = best.png\""};
    written.DailyRefresh = State::Refresh::NoManager;
    written.FollowsMonth = true;
    // Does not fit 31 bits by much to spare, so it also shows that seconds are kept as a plain
    // whole number.
    written.SetAt = 1797494408;
    WriteState(file, written);
    EXPECT_EQ(ReadState(file), written);
    // A second write over the first file, which must replace it whole: lines left from the old
    // state would make the two differ.
    State stopped = written;
    stopped.DailyRefresh = State::Refresh::UsersChoice;
    WriteState(file, stopped);
    EXPECT_EQ(ReadState(file), stopped);
    EXPECT_EQ(folder.Listing(), "state\n"); // no temporary file stays behind
    // The first screen shows the image for all screens, so that path is listed once and two remain
    // of three.
    EXPECT_EQ(stopped.Images(), (std::vector<std::string>{written.Image, "/home/ann/w-5-1.png"}));
}

// A state of one screen, as earlier sets wrote it, names that screen and its image.
TEST(State, OfOneScreenGivesThatScreen) {
    TempFolder folder;
    const auto file = folder.Path() / "wallpaper";
    // No "screen" line, only a "size": the reader makes one screen from it, with no name, at 0, 0,
    // showing the image for all.
    test::WriteBytes(file, "page=/p.html\ndesktop=GNOME\nimage=/i.png\nsize=1366x768@2\n"
                           "timer=enabled\nmonth=fixed\n");
    const std::optional<State> state = ReadState(file);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->Screens,
              (std::vector<screens::ScreenImage>{{{"", 0, 0, 1366, 768, 2}, "/i.png"}}));
    EXPECT_EQ(state->Images(), std::vector<std::string>{"/i.png"});
    EXPECT_EQ(state->UsersOptions, "");
}

TEST(State, RefusesAPathThatWouldBreakItsLines) {
    TempFolder folder;
    State state;
    // Read back, this would be two "page" lines, and the second would win. The other fields can
    // stay empty, as WriteState looks for line breaks alone.
    state.Page = "/tmp/a\npage=/etc/passwd";
    EXPECT_THROW(WriteState(folder.Path() / "wallpaper", state), std::runtime_error);
    state.Page = "/tmp/a.html";
    // The page is sound now, so the refusal must come from the drawn page.
    state.Drawn = "/tmp/b\npage=/etc/passwd";
    EXPECT_THROW(WriteState(folder.Path() / "wallpaper", state), std::runtime_error);
    // The check comes before anything is written, so not even an empty or temporary file may be
    // left.
    EXPECT_EQ(folder.Listing(), "");
}

// Ends just after "size=", so that a case adds its size and, if need be, more lines; whatever is
// wrong then lies in the added part.
const std::string SoundState = "page=/p.html\ndesktop=GNOME\nimage=/i.png\nsize=";

struct DamageCase {
    const char* Name;
    std::string Text;
};

// Shows a case by its name, since its text may hold zero bytes or run to 70000 characters.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.Name;
}

class DamagedStateFile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStateFile, IsSaidToBeDamaged) {
    TempFolder folder;
    const auto file = folder.Path() / "wallpaper";
    test::WriteBytes(file, GetParam().Text);
    // Catches the error by hand because its message counts: it must name the file and call it
    // damaged, which a plain failure to read would not do.
    try {
        ReadState(file);
        FAIL() << "read as sound";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("The state file " + file.string() + " is damaged: "))
            << error.what();
    }
}

// Each case is meant to break one rule. "800x600@nan" reads as a number and is left to the bounds,
// while "800x600@1x" already fails in the parser. The 100 zero bytes hold no '=', and 70000
// characters pass the limit of 65536 bytes. "800x600@1+0+0" ends where the blank before a name
// must stand. In ImageOfNoScreen both lines are there, but in the wrong order.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedStateFile,
    testing::Values(
        DamageCase{"NoSize", "page=/p.html\ndesktop=GNOME\nimage=/i.png\n"},
        DamageCase{"ZeroSize", SoundState + "0x0@1\n"},
        DamageCase{"HugeSize", SoundState + "30000x30000@1\n"},
        DamageCase{"HugeAtScale", SoundState + "8000x8000@3\n"},
        DamageCase{"ZeroScale", SoundState + "800x600@0\n"},
        DamageCase{"NegativeScale", SoundState + "800x600@-1\n"},
        DamageCase{"NotANumber", SoundState + "800x600@nan\n"},
        DamageCase{"EnormousScale", SoundState + "800x600@1e300\n"},
        DamageCase{"TrailingText", SoundState + "800x600@1x\n"},
        DamageCase{"NoDesktop", "page=/p.html\ndesktop=\nimage=/i.png\nsize=8x6@1\n"},
        DamageCase{"UnknownDesktop", "page=/p.html\ndesktop=Amiga\nimage=/i.png\nsize=8x6@1\n"},
        DamageCase{"RelativePage", "page=p.html\ndesktop=GNOME\nimage=/i.png\nsize=8x6@1\n"},
        DamageCase{"RelativeDrawnPage", SoundState + "8x6@1\ndrawn=month.html\n"},
        DamageCase{"EventDayBeyondAMonth", SoundState + "8x6@1\nevent-days=3,32\n"},
        DamageCase{"EventDayNotANumber", SoundState + "8x6@1\nevent-days=3,,4\n"},
        DamageCase{"NotLines", std::string(100, '\0')},
        DamageCase{"TooLong", SoundState + "8x6@1\n" + std::string(70000, '#')},
        DamageCase{"ScreenOutOfBounds",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen=90000x6@1+0+0 A\n"
                   "screen-image=/a.png\n"},
        DamageCase{"ScreenWithoutItsName",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen=800x600@1+0+0\n"
                   "screen-image=/a.png\n"},
        DamageCase{"ScreenWithoutImage",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen=800x600@1+0+0 A\n"},
        DamageCase{"ImageOfNoScreen",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen-image=/a.png\n"
                   "screen=800x600@1+0+0 A\n"},
        DamageCase{"ScreenBeyondAnyDesktop",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen=800x600@1+2147483647+0 A\n"
                   "screen-image=/a.png\n"},
        DamageCase{"MoreScreensThanAnyDesktop",
                   [] {
                       // Each of the 17 screens is sound by itself, and the reader does not mind
                       // that they share a name and a place, so only their number can be refused.
                       std::string text = "page=/p.html\ndesktop=GNOME\nimage=/i.png\n";
                       for (int n = 0; n < 17; ++n)
                           text += "screen=8x6@1+0+0 S\nscreen-image=/s.png\n";
                       return text;
                   }()},
        DamageCase{"RelativeScreenImage",
                   "page=/p.html\ndesktop=GNOME\nimage=/i.png\nscreen=800x600@1+0+0 A\n"
                   "screen-image=a.png\n"}));

TEST(DamagedStateFile, AnythingButARegularFileIsDamagedAndNeverWaitedOn) {
    TempFolder folder;
    const auto pipe = folder.Path() / "pipe";
    // Nothing ever writes to this pipe, so a reader that opened it in the ordinary blocking way
    // would wait forever.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto zeros = folder.Path() / "zeros";
    // The link leads to a device without an end: reading until the end would never finish.
    std::filesystem::create_symlink("/dev/zero", zeros);
    std::filesystem::create_directory(folder.Path() / "folder");
    // A reader that waits would show as a test that hangs, not as a failed check.
    for (const auto& file : {pipe, zeros, folder.Path() / "folder"})
        EXPECT_THROW(ReadState(file), std::runtime_error) << file;
}

} // namespace
} // namespace dayvane::wallpaper::state
