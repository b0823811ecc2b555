/*
 * Checks where the wallpaper state and images are kept and how they are looked after: folders
 * derived from variables, a state file that reads back as written, and image files that get fresh
 * names and are later removed. The tests that touch the disk each work in a TempFolder of their
 * own.
 */
#include "wallpaper/wallpaper_state.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace dayvane::wallpaper {
namespace {

using test::TempFolder;

Environment WithVariables(std::map<std::string, std::string> variables) {
    Environment environment;
    // The map is captured by value, so the Environment stays usable after this function returns.
    // Only Variable is filled in, so the code under test has to manage with variables alone.
    environment.Variable = [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    return environment;
}

TEST(Places, FollowTheBaseFoldersAndIgnoreRelativeOnes) {
    const Places given = Places::For(WithVariables(
        {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"}}));
    EXPECT_EQ(given.ImageFolder, "/data/dayvane");
    EXPECT_EQ(given.StateFile, "/state/dayvane/wallpaper");

    // Two ways to reach a default under HOME: XDG_DATA_HOME is relative and therefore ignored, and
    // XDG_STATE_HOME is not set at all.
    const Places fallback =
        Places::For(WithVariables({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative/data"}}));
    EXPECT_EQ(fallback.ImageFolder, "/home/ann/.local/share/dayvane");
    EXPECT_EQ(fallback.StateFile, "/home/ann/.local/state/dayvane/wallpaper");
}

TEST(State, IsReadBackAsWritten) {
    TempFolder folder;
    // The state folder does not exist yet, so the first read must give nullopt and the write has
    // to create the folder.
    const auto file = folder.Path() / "state" / "wallpaper";
    EXPECT_EQ(ReadState(file), std::nullopt);

    const State written{"/home/ann/My Calendar/june.html",
                        "KDE Plasma",
                        "/home/ann/.local/share/dayvane/wallpaper-5-0.png",
                        1280,
                        720,
                        1.5,
                        true};
    WriteState(file, written);
    EXPECT_EQ(ReadState(file), written);
    EXPECT_EQ(folder.Listing(), "state\n"); // no temporary file stays behind
}

TEST(State, RefusesAPathThatWouldBreakItsLines) {
    TempFolder folder;
    State state;
    // Written as it stands, the line break would put a second page= line into the file. The empty
    // listing below shows that the refusal leaves nothing behind.
    state.Page = "/tmp/a\npage=/etc/passwd";
    EXPECT_THROW(WriteState(folder.Path() / "wallpaper", state), std::runtime_error);
    EXPECT_EQ(folder.Listing(), "");
}

TEST(Images, EachNewNameIsFreshAndOnlyTheLastTwoAreKept) {
    TempFolder folder;
    std::vector<std::filesystem::path> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(NewImagePath(folder.Path()));
        // Written before the next name is asked for, so NewImagePath finds the earlier images in
        // the folder.
        test::WriteBytes(images.back(), "png");
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    test::WriteBytes(folder.Path() / "holiday.png", "the user's own");

    // Images 1 and 2 are named as the ones to keep, so only image 0 may go. holiday.png is not
    // named either, yet must survive: the removal has to tell generated images from other files.
    RemoveImagesExcept(folder.Path(), images[2], images[1]);

    EXPECT_FALSE(std::filesystem::exists(images[0]));
    EXPECT_TRUE(std::filesystem::exists(images[1]));
    EXPECT_TRUE(std::filesystem::exists(images[2]));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "holiday.png"));
}

} // namespace
} // namespace dayvane::wallpaper
