// The Background window's settings hold what every run reads: a list no run would read is never
// made, one that cannot be read is said and kept whole.
#include "testing/raised.h"
#include "testing/temp_folder.h"
#include "wallpaper/state/settings.h"

#include <gtest/gtest.h>

namespace dayvane::wallpaper::state {
namespace {

using dayvane::test::TempFolder;

// Only XDG_CONFIG_HOME is set, to a folder inside the temporary one, so the tests never touch the
// settings of the user who runs them.
platform::Environment ConfiguredIn(const TempFolder& folder) {
    platform::Environment environment;
    const std::string config = folder.File("config");
    environment.Variable = [config](const std::string& name) -> std::optional<std::string> {
        return name == "XDG_CONFIG_HOME" ? std::optional(config) : std::nullopt;
    };
    return environment;
}

// Writes the settings file by hand, to make lists that saving would not produce. Entries count
// from 1, as "1\Path=/c1.ics" and "1\Shown=true". The size is a text of its own so that it can
// disagree with the entries, or be left out when empty.
std::string ListOf(int calendars, const std::string& size) {
    std::string text = "[General]\nShowToday=true\n[Calendars]\n";
    for (int n = 1; n <= calendars; ++n)
        text += std::to_string(n) + "\\Path=/c" + std::to_string(n) + ".ics\n" + std::to_string(n) +
                "\\Shown=true\n";
    return size.empty() ? text : text + "size=" + size + "\n";
}

struct ListCase {
    const char* Name;
    std::string Text;
    std::string Why; // empty where the list is read
};

// Lets GoogleTest print a case by its name instead of the whole text, which for the longest list
// runs to thousands of lines.
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.Name;
}

class SettingsList : public testing::TestWithParam<ListCase> {};

TEST_P(SettingsList, IsReadWholeOrSaidToBeUnreadable) {
    TempFolder folder;
    const platform::Environment environment = ConfiguredIn(folder);
    // The file is written directly and not through SaveBackgroundSettings, so its folder has to be
    // made first.
    std::filesystem::create_directories(folder.Path() / "config" / "dayvane");
    test::WriteBytes(BackgroundSettingsFile(environment), GetParam().Text);
    // Every whole list in the cases has three calendars; a new one of another length would need
    // its own count here.
    if (GetParam().Why.empty()) {
        EXPECT_EQ(ReadBackgroundSettings(environment).Calendars.size(), 3);
        return;
    }
    // The full message is compared, because it tells the user what happens to the file; a change
    // of its wording has to be made here as well.
    EXPECT_EQ(test::RaisedMessage<BrokenSettings>([&] { ReadBackgroundSettings(environment); }),
              "The settings file " + BackgroundSettingsFile(environment).string() +
                  " cannot be read (" + GetParam().Why +
                  "); the defaults are shown until your next change, which keeps that file "
                  "aside and saves your choices anew");
}

// Three entries with a size of 2 count as cut off, just as those with no size do: an entry past
// the count must not be dropped silently. The last case holds 1001 entries, one more than
// MaxCalendars, and its size agrees, so only the limit can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Lists, SettingsList,
    testing::Values(ListCase{"Whole", ListOf(3, "3"), ""},
                    ListCase{"ItsCountCutOff", ListOf(3, ""), "its list of calendars is cut off"},
                    ListCase{"ItsCountShort", ListOf(3, "2"), "its list of calendars is cut off"},
                    ListCase{"LongerThanAnyRunReads", ListOf(MaxCalendars + 1, "1001"),
                             "it lists more than 1000 calendars"}),
    [](const testing::TestParamInfo<ListCase>& param) { return param.param.Name; });

TEST(Settings, NeitherAddNorSaveMoreCalendarsThanARunReads) {
    TempFolder folder;
    const platform::Environment environment = ConfiguredIn(folder);
    BackgroundSettings settings;
    // Fills the list to exactly 1000, the last length that is allowed.
    for (int n = 1; n <= MaxCalendars; ++n)
        settings.SetShown("/c" + QString::number(n) + ".ics", true);
    settings.SetShown("/c1.ics", false); // one listed already is changed
    const BackgroundSettings full = settings;

    EXPECT_EQ(test::RaisedMessage<TooManyCalendars>([&] { settings.SetShown("/more.ics", true); }),
              "A list holds at most 1000 calendars: /more.ics is not added; remove one first");
    // The refused calendar must leave the list as it was, with the change to /c1.ics still in it.
    EXPECT_EQ(settings, full);
    SaveBackgroundSettings(environment, settings);
    EXPECT_EQ(ReadBackgroundSettings(environment), full);

    // Goes around SetShown and its check, so that SaveBackgroundSettings has to find the 1001st
    // calendar itself.
    settings.Calendars.push_back({"/more.ics", true});
    EXPECT_THROW(SaveBackgroundSettings(environment, settings), TooManyCalendars);
    // The refused save must not have touched the file saved before.
    EXPECT_EQ(ReadBackgroundSettings(environment), full);
}

// A file that cannot be read goes aside whole, under a name no earlier one has.
TEST(Settings, AnUnreadableFileIsKeptAsideNeverOverAnother) {
    TempFolder folder;
    const platform::Environment environment = ConfiguredIn(folder);
    const std::filesystem::path file = BackgroundSettingsFile(environment);
    std::filesystem::create_directories(file.parent_path());
    // The first round takes the plain name; the second finds it in use and must go on to the
    // numbered one.
    for (const char* aside : {".unread", ".unread-2"}) {
        // A list without its size is one of the files that cannot be read.
        test::WriteBytes(file, ListOf(2, ""));
        EXPECT_EQ(KeepBrokenSettingsAside(environment), file.string() + aside);
        EXPECT_EQ(test::ReadBytes(file.string() + aside), ListOf(2, ""));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

} // namespace
} // namespace dayvane::wallpaper::state
