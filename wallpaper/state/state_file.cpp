/*
 * Turns a state file into a State and back, as lines of key=value. ReadState splits each line at
 * its first '=' and hands sizes, screens, times and days to the small parsers above it. What
 * depends on several lines is checked only after the last one, as most keys may stand in any
 * order. WriteState refuses values with line breaks, then writes keys that ReadState knows. The
 * reader passes over a key it does not know without a word, so a key added or renamed on one side
 * must be changed on the other too.
 */
#include "wallpaper/state/state_file.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"
#include "wallpaper/desktops/route.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace dayvane::wallpaper::state {

namespace fs = std::filesystem;

namespace {

// A state is a few lines of paths, a few for each screen; anything longer is not one.
constexpr std::size_t MaxStateBytes = 64 * 1024;

// Gives the exception back instead of throwing it, so that each check in ReadState keeps a visible
// `throw`; `why` finishes the sentence after the colon.
DamagedState Damaged(const fs::path& file, const std::string& why) {
    return DamagedState("The state file " + file.string() + " is damaged: " + why);
}

// Both parsers end here, so a screen in a State that was read has passed these bounds. A place of
// exactly MaxPlace, either way, is still accepted.
bool Sound(const screens::Screen& screen) {
    return !screens::SizeProblem(screen.Width, screen.Height, screen.Scale) &&
           screen.X >= -screens::MaxPlace && screen.X <= screens::MaxPlace &&
           screen.Y >= -screens::MaxPlace && screen.Y <= screens::MaxPlace;
}

// "WIDTHxHEIGHT@SCALE", which states of one screen have.
bool ParseSize(const std::string& text, screens::Screen& screen) {
    // Catches whatever follows the scale: "1366x768@2" fills three values and passes, while
    // "800x600@1x" fills a fourth with the 'x' and is refused.
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%d@%lf%c", &screen.Width, &screen.Height, &screen.Scale,
                       &end) == 3 &&
           Sound(screen);
}

// "WIDTHxHEIGHT@SCALE+X+Y NAME": a screen's size, its place in the layout, and its name.
bool ParseScreen(const std::string& text, screens::Screen& screen) {
    // Stays -1 unless sscanf gets through all five numbers, since %n stores the count of
    // characters read only then. In "800x600@1+0+0 A" the signs part scale, X and Y, and %n gives
    // 13, the blank before the name.
    int named = -1;
    std::sscanf(text.c_str(), "%dx%d@%lf%d%d%n", &screen.Width, &screen.Height, &screen.Scale,
                &screen.X, &screen.Y, &named);
    // A -1 turns into a huge index here, which does no harm because `named < 0` is tested before
    // the index is used.
    const auto blank = static_cast<std::size_t>(named);
    if (named < 0 || blank >= text.size() || text[blank] != ' ' || !Sound(screen))
        return false;
    // Only the one blank after the place is dropped, so a name with blanks inside or at its end,
    // such as "HDMI 2 ", comes back unchanged.
    screen.Name = text.substr(blank + 1);
    return true;
}

// The inverse of ParseScreen. With showpos the sign itself parts the numbers: a place of 0, 0
// becomes "+0+0", and -1080, -200 becomes "-1080-200".
std::string ScreenLine(const screens::Screen& screen) {
    std::ostringstream line;
    line << screen.Width << 'x' << screen.Height << '@' << screen.Scale << std::showpos << screen.X
         << screen.Y << std::noshowpos << ' ' << screen.Name;
    return line.str();
}

// The number must fill the whole text: an empty value, a trailing character, a number too large
// for 64 bits and a negative one are all refused.
bool ParseTime(const std::string& text, std::int64_t& seconds) {
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && at == text.data() + text.size() && seconds >= 0;
}

// Days of a month, as "3,5,17".
bool ParseDays(const std::string& text, std::vector<int>& days) {
    // An empty value gives no days and passes, but "3,,4" fails at its empty item and "3,32" at
    // its range. The limit of 31 counts what `days` already holds, so repeated lines cannot make
    // the list grow without end.
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        int day = 0;
        const auto [at, error] = std::from_chars(item.data(), item.data() + item.size(), day);
        if (error != std::errc() || at != item.data() + item.size() || day < 1 || day > 31 ||
            days.size() >= 31)
            return false;
        days.push_back(day);
    }
    return true;
}

} // namespace

// The image for all screens comes first, then each other image once, in the order of the screens:
// images a, and a and b on two screens, give {a, b}.
std::vector<std::string> State::Images() const {
    std::vector<std::string> images = {Image};
    for (const screens::ScreenImage& screen : Screens) {
        if (std::ranges::find(images, screen.Image) == images.end())
            images.push_back(screen.Image);
    }
    return images;
}

std::optional<State> ReadState(const fs::path& file) {
    // A pipe or a device under the state's name must neither hang nor flood a run.
    const platform::RegularFileContent content = platform::ReadRegularFile(file, MaxStateBytes);
    using Outcome = platform::RegularFileContent::Outcome;
    // Must come before the general test for Failed below: a missing file means nothing was set
    // yet, while any other error is raised.
    if (content.Result == Outcome::Failed && content.Errno == ENOENT)
        return std::nullopt;
    if (content.Result == Outcome::NotRegular)
        throw Damaged(file, "it is not a regular file");
    if (content.Result == Outcome::TooLarge)
        throw Damaged(file, "it is too long");
    if (content.Result == Outcome::Failed)
        throw platform::FileError("read the state file", file, content.Errno);
    const std::string& bytes = content.Text;

    State state;
    std::optional<screens::Screen> single; // a state of one screen gives its size alone
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        // Only the first '=' parts key from value, so a path may hold more of them. An empty line
        // has none and counts as damage.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            throw Damaged(file, "a line is not a setting");
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // The parsers for "set" and "event-days" store their result while the condition is tested;
        // the branch is entered only to raise. An unknown "timer" value counts as Off, and a
        // "month" other than "follows" as fixed.
        if (key == "page")
            state.Page = value;
        else if (key == "drawn")
            state.Drawn = value;
        else if (key == "desktop")
            state.Desktop = value;
        else if (key == "image")
            state.Image = value;
        else if (key == "size") {
            if (!ParseSize(value, single.emplace()))
                throw Damaged(file, "its size is out of bounds");
        } else if (key == "screen") {
            // The new entry is filled in place; a half-filled one is never returned, since a
            // failure raises.
            if (!ParseScreen(value, state.Screens.emplace_back().Where))
                throw Damaged(file, "a screen's size is out of bounds");
        } else if (key == "screen-image") {
            // An image belongs to the last "screen" line before it, so this pair of keys depends
            // on its order.
            if (state.Screens.empty() || !value.starts_with('/'))
                throw Damaged(file, "it names an image for no screen");
            state.Screens.back().Image = value;
        } else if (key == "users-options")
            state.UsersOptions = value;
        else if (key == "users-picture")
            state.UsersPictures.push_back(value);
        else if (key == "timer")
            state.DailyRefresh = value == "enabled"        ? State::Refresh::On
                                 : value == "no-manager"   ? State::Refresh::NoManager
                                 : value == "users-choice" ? State::Refresh::UsersChoice
                                                           : State::Refresh::Off;
        else if (key == "month")
            state.FollowsMonth = value == "follows";
        else if (key == "set" && !ParseTime(value, state.SetAt))
            throw Damaged(file, "its time of setting is not one");
        else if (key == "event-days" && !ParseDays(value, state.EventDays))
            throw Damaged(file, "its days with events are not days of a month");
    }
    // A missing page or image is still empty here and fails the same test as a relative path; only
    // Drawn may be empty.
    if (!state.Page.starts_with('/') || !state.Image.starts_with('/') ||
        !(state.Drawn.empty() || state.Drawn.starts_with('/')))
        throw Damaged(file, "it names no page or no image");
    if (!desktops::RouteNamed(state.Desktop))
        throw Damaged(file, "it names no desktop that can be set");
    // Waits for the last line because "size" may come before "image". Where there are "screen"
    // lines, they count and the single size is ignored.
    if (state.Screens.empty() && single)
        state.Screens.push_back({*single, state.Image});
    if (state.Screens.empty())
        throw Damaged(file, "its size is missing");
    if (state.Screens.size() > screens::MaxScreens)
        throw Damaged(file, "it names more screens than any desktop has");
    // Finds a "screen" line that no "screen-image" followed.
    if (std::ranges::any_of(state.Screens,
                            [](const screens::ScreenImage& s) { return s.Image.empty(); }))
        throw Damaged(file, "a screen has no image");
    return state;
}

void WriteState(const fs::path& file, const State& state) {
    // Gathers the free texts to be written and checks them before any folder or file is touched. A
    // line break inside one would be read back as a setting of its own.
    std::vector<const std::string*> values = {&state.Page, &state.Drawn, &state.Desktop,
                                              &state.Image, &state.UsersOptions};
    for (const screens::ScreenImage& screen : state.Screens) {
        values.push_back(&screen.Where.Name);
        values.push_back(&screen.Image);
    }
    for (const std::string& picture : state.UsersPictures)
        values.push_back(&picture);
    for (const std::string* value : values) {
        if (value->find('\n') != std::string::npos)
            throw std::runtime_error("A name with a line break cannot be kept: " + *value);
    }
    std::ostringstream text;
    text << "page=" << state.Page;
    if (!state.Drawn.empty())
        text << "\ndrawn=" << state.Drawn;
    if (!state.EventDays.empty()) {
        text << "\nevent-days=";
        for (std::size_t n = 0; n < state.EventDays.size(); ++n)
            text << (n ? "," : "") << state.EventDays[n];
    }
    text << "\ndesktop=" << state.Desktop << "\nimage=" << state.Image;
    // Each image follows its screen directly, as ReadState needs.
    for (const screens::ScreenImage& screen : state.Screens)
        text << "\nscreen=" << ScreenLine(screen.Where) << "\nscreen-image=" << screen.Image;
    if (!state.UsersOptions.empty())
        text << "\nusers-options=" << state.UsersOptions;
    // Empty ones are written too, so that the others keep their place in the list.
    for (const std::string& picture : state.UsersPictures)
        text << "\nusers-picture=" << picture;
    text << "\ntimer="
         << (state.DailyRefresh == State::Refresh::On            ? "enabled"
             : state.DailyRefresh == State::Refresh::NoManager   ? "no-manager"
             : state.DailyRefresh == State::Refresh::UsersChoice ? "users-choice"
                                                                 : "disabled")
         << "\nmonth=" << (state.FollowsMonth ? "follows" : "fixed") << "\nset=" << state.SetAt
         << '\n';
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(file, text.str(), "write the state file", platform::Readers::OwnerOnly);
}

} // namespace dayvane::wallpaper::state
