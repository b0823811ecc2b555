#pragma once

#include "wallpaper/screens/screen.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dayvane::wallpaper::state {

// A state file that is not one.
class DamagedState : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the daily refresh needs to do again what was last done.
struct State {
    std::string Page; // the page last set, an absolute path
    // The page drawn for the images: the page set, or the month's page written from its inputs;
    // empty where a state of an earlier version does not say. The live page shows it.
    std::string Drawn;
    // The days of the drawn page's month that have events, marked on the picture and on the
    // live page alike.
    std::vector<int> EventDays;
    std::string Desktop; // the route's name
    std::string Image;   // the image now shown: the one for all screens (see Backdrop)
    // Each screen the page was rendered for, and its image; never empty.
    std::vector<screens::ScreenImage> Screens;
    // How the desktop placed its picture before our first set, where the set changes it (to
    // span one image across the screens), to be put back once ours is no longer shown.
    std::string UsersOptions;
    // What each of the desktop's picture settings named, as the desktop printed it, where it can
    // be read back: before our first set, or as the user chose since; empty where one named an
    // image of ours. What `--stop` puts back, and what the windows show as the user's own.
    std::vector<std::string> UsersPictures;
    // The daily refresh: off (never started, or stopped), on, waiting for the user's service
    // manager, which did not answer when it was to be started, or stopped because the user chose
    // another background on the desktop.
    enum class Refresh { Off, On, NoManager, UsersChoice };
    Refresh DailyRefresh = Refresh::Off;
    // Whether the page's inputs are kept, so that the month shown follows the calendar.
    bool FollowsMonth = false;
    // When the desktop was pointed at the image, in seconds since 1970; 0 where a state of an
    // earlier version does not say.
    std::int64_t SetAt = 0;

    screens::Backdrop Shown() const { return {Screens, Image}; }
    // Every image the desktop may show: the one for all, and each screen's.
    std::vector<std::string> Images() const;

    bool RefreshRuns() const {
        return DailyRefresh == Refresh::On || DailyRefresh == Refresh::NoManager;
    }

    bool operator==(const State&) const = default;
};

// None when there is no state file. Raises DamagedState when it is anything but a short regular
// file of a state's lines with sound values, and platform::FileError when it cannot be read.
std::optional<State> ReadState(const std::filesystem::path& file);
// Replaces the file whole and durably, so that a crash leaves the old state or the new one.
// Raises std::runtime_error for a value that would break the file's lines.
void WriteState(const std::filesystem::path& file, const State& state);

} // namespace dayvane::wallpaper::state
