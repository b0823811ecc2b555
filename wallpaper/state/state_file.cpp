#include "wallpaper/state/state_file.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"
#include "wallpaper/client/route.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace fs = std::filesystem;

namespace {

// A state is a few lines of paths; anything longer is not one.
constexpr std::size_t MaxStateBytes = 8 * 1024;

DamagedState Damaged(const fs::path& file, const std::string& why) {
    return DamagedState("The state file " + file.string() + " is damaged: " + why);
}

bool ParseSize(const std::string& text, State& state) {
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%d@%lf%c", &state.Width, &state.Height, &state.Scale,
                       &end) == 3 &&
           !SizeProblem(state.Width, state.Height, state.Scale);
}

bool ParseTime(const std::string& text, std::int64_t& seconds) {
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && at == text.data() + text.size() && seconds >= 0;
}

} // namespace

std::optional<std::string> SizeProblem(int width, int height, double scale) {
    if (!std::isfinite(scale) || scale < MinScale || scale > MaxScale) {
        std::ostringstream text;
        text << "the scale must be from " << MinScale << " to " << MaxScale;
        return text.str();
    }
    const double most = MaxDevicePixels / scale;
    if (width < 1 || height < 1 || width > most || height > most)
        return "the image must be from 1 to " + std::to_string(MaxDevicePixels) +
               " pixels each way";
    return std::nullopt;
}

std::optional<State> ReadState(const fs::path& file) {
    // A pipe or a device under the state's name must neither hang nor flood a run.
    const platform::RegularFileContent content = platform::ReadRegularFile(file, MaxStateBytes);
    using Outcome = platform::RegularFileContent::Outcome;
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
    bool sized = false;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            throw Damaged(file, "a line is not a setting");
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "page")
            state.Page = value;
        else if (key == "desktop")
            state.Desktop = value;
        else if (key == "image")
            state.Image = value;
        else if (key == "size")
            sized = ParseSize(value, state);
        else if (key == "timer")
            state.DailyRefresh = value == "enabled"        ? State::Refresh::On
                                 : value == "no-manager"   ? State::Refresh::NoManager
                                 : value == "users-choice" ? State::Refresh::UsersChoice
                                                           : State::Refresh::Off;
        else if (key == "month")
            state.FollowsMonth = value == "follows";
        else if (key == "set" && !ParseTime(value, state.SetAt))
            throw Damaged(file, "its time of setting is not one");
    }
    if (!state.Page.starts_with('/') || !state.Image.starts_with('/'))
        throw Damaged(file, "it names no page or no image");
    if (!RouteNamed(state.Desktop))
        throw Damaged(file, "it names no desktop that can be set");
    if (!sized)
        throw Damaged(file, "its size is missing or out of bounds");
    return state;
}

void WriteState(const fs::path& file, const State& state) {
    for (const std::string* value : {&state.Page, &state.Desktop, &state.Image}) {
        if (value->find('\n') != std::string::npos)
            throw std::runtime_error("A path with a line break cannot be kept: " + *value);
    }
    std::ostringstream text;
    text << "page=" << state.Page << "\ndesktop=" << state.Desktop << "\nimage=" << state.Image
         << "\nsize=" << state.Width << 'x' << state.Height << '@' << state.Scale << "\ntimer="
         << (state.DailyRefresh == State::Refresh::On            ? "enabled"
             : state.DailyRefresh == State::Refresh::NoManager   ? "no-manager"
             : state.DailyRefresh == State::Refresh::UsersChoice ? "users-choice"
                                                                 : "disabled")
         << "\nmonth=" << (state.FollowsMonth ? "follows" : "fixed") << "\nset=" << state.SetAt
         << '\n';
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(file, text.str(), "write the state file", platform::Readers::OwnerOnly);
}

} // namespace dayvane::wallpaper
