// Where the companion keeps its files, and the images it names.
#include "testing/temp_folder.h"
#include "wallpaper/state/places.h"

#include <gtest/gtest.h>

#include <map>

namespace dayvane::wallpaper::state {
namespace {

using dayvane::test::TempFolder;

// An environment that knows the given variables and reports the others as unset, so the computer's
// own settings cannot change a result. The lambda holds its own copy of the map, since it outlives
// this call.
platform::Environment WithVariables(std::map<std::string, std::string> variables) {
    platform::Environment environment;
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

    // The data folder is given as a relative path and the state folder not at all; both must fall
    // back to their places under HOME.
    const Places fallback =
        Places::For(WithVariables({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative/data"}}));
    EXPECT_EQ(fallback.ImageFolder, "/home/ann/.local/share/dayvane");
    EXPECT_EQ(fallback.StateFile, "/home/ann/.local/state/dayvane/wallpaper");
}

TEST(Images, EachNameIsFreshAndOnlyTheKeptOnesAndTheUsersOwnStay) {
    TempFolder folder;
    std::vector<std::filesystem::path> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(ReserveImagePath(folder.Path()));
        test::WriteBytes(images.back(), "png");
        test::WriteBytes(ThumbnailOf(images.back()), "small png");
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    const auto cutShort = ReserveImagePath(folder.Path()); // reserved, never written
    // What a write cut short would leave: a hidden temporary file named after one of the images.
    test::WriteBytes(folder.Path() / ("." + images[0].filename().string() + ".x1y2z3.tmp"), "p");
    // Neither this name nor the next is one ReserveImagePath gave, though the next begins like a
    // thumbnail's; both must stay.
    test::WriteBytes(folder.Path() / "holiday.png", "the user's own");
    test::WriteBytes(folder.Path() / "thumbnail-holiday.png", "the user's own too");

    // The kept images are given in another order than they were made, so their order must not
    // matter.
    RemoveImagesExcept(folder.Path(), {images[2], images[1]});

    // Gone are the first image, its thumbnail, the temporary file and anything under the reserved
    // name; a kept image keeps its thumbnail.
    EXPECT_EQ(folder.Listing(),
              "holiday.png\nthumbnail-holiday.png\n" + ThumbnailOf(images[1]).filename().string() +
                  "\n" + ThumbnailOf(images[2]).filename().string() + "\n" +
                  images[1].filename().string() + "\n" + images[2].filename().string() + "\n");
}

} // namespace
} // namespace dayvane::wallpaper::state
