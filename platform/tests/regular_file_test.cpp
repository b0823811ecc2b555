// The bounded reader of files that other programs or users may leave under a name.
#include "platform/regular_file.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace dayvane::platform {
namespace {

using Outcome = RegularFileContent::Outcome;

TEST(ReadRegularFile, ReadsAFileWithinTheBoundWhole) {
    test::TempFolder folder;
    const std::string file = folder.File("kept");
    for (const std::string& text : {std::string(), std::string("a=1\n"), std::string(70000, 'x')}) {
        test::WriteBytes(file, text);
        const RegularFileContent content = ReadRegularFile(file, 70000);
        EXPECT_EQ(content.Result, Outcome::Read);
        EXPECT_EQ(content.Text, text);
    }
}

// The bound is what a file may be, not what each read costs: a few bytes cost a few bytes.
TEST(ReadRegularFile, TakesTheFilesSizeNotTheBound) {
    test::TempFolder folder;
    const std::string file = folder.File("inputs");
    test::WriteBytes(file, std::string(292, 'i'));
    const RegularFileContent content = ReadRegularFile(file, std::size_t{64} << 20);
    EXPECT_EQ(content.Text.size(), 292u);
    EXPECT_LT(content.Text.capacity(), 4096u);
}

TEST(ReadRegularFile, RefusesWhatItMustNotWaitOnOrReadForEver) {
    test::TempFolder folder;
    const std::string large = folder.File("large");
    test::WriteBytes(large, std::string(101, 'x'));
    EXPECT_EQ(ReadRegularFile(large, 100).Result, Outcome::TooLarge);
    EXPECT_TRUE(ReadRegularFile(large, 100).Text.empty());

    const std::string pipe = folder.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadRegularFile(pipe, 100).Result, Outcome::NotRegular);

    EXPECT_EQ(ReadRegularFile(folder.Path().string(), 100).Result, Outcome::NotRegular);
    const RegularFileContent missing = ReadRegularFile(folder.File("missing"), 100);
    EXPECT_EQ(missing.Result, Outcome::Failed);
    EXPECT_EQ(missing.Errno, ENOENT);
}

} // namespace
} // namespace dayvane::platform
