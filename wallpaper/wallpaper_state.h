#pragma once

#include "wallpaper/desktop_route.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dayvane::wallpaper {

// An XDG base folder: the variable's value where it is an absolute path, else `fallback` in the
// home folder. Raises std::runtime_error when neither is known.
std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* fallback);

// Where the companion keeps its images and its state, after the XDG base folders.
struct Places {
    std::filesystem::path ImageFolder; // $XDG_DATA_HOME/dayvane
    std::filesystem::path StateFile;   // $XDG_STATE_HOME/dayvane/wallpaper
    std::filesystem::path EventsCache; // $XDG_CACHE_HOME/dayvane/events

    // The states of sets under way, each durable before the desktop is touched: after a crash
    // each names an image the desktop may show, until a set is done. One for each run, so that
    // a run cut short never hides what an earlier one left.
    std::filesystem::path NewPendingFile() const;
    std::vector<std::filesystem::path> PendingFiles() const;
    // Held by the one run that may change the background.
    std::filesystem::path LockFile() const { return StateFile.parent_path() / "lock"; }
    // What the page was written with, so that each month's page can be written alike; and the
    // same for a set under way.
    std::filesystem::path InputsFile() const { return StateFile.parent_path() / "inputs"; }
    static std::filesystem::path InputsOf(const std::filesystem::path& pending) {
        return pending.string() + ".inputs";
    }
    // The page of the current month written from those inputs.
    std::filesystem::path MonthPage() const { return ImageFolder / "month.html"; }

    static Places For(const Environment& environment);
};

// The sizes a render may have: every screen there is, and no more than the engine can draw.
constexpr int MaxDevicePixels = 16384;
constexpr double MinScale = 0.5;
constexpr double MaxScale = 8;

// Why a page of `width` x `height` CSS pixels at `scale` device pixels to each cannot be
// rendered, or nothing when it can.
std::optional<std::string> SizeProblem(int width, int height, double scale);

// What the daily refresh needs to do again what was last done.
struct State {
    std::string Page;    // the page last set, an absolute path
    std::string Desktop; // the route's name
    std::string Image;   // the image now shown
    int Width = 0;       // the page's size in CSS pixels, and the device pixels to each
    int Height = 0;
    double Scale = 1;
    // The daily refresh: off (never started, or stopped), on, or waiting for the user's service
    // manager, which did not answer when it was to be started.
    enum class Refresh { Off, On, NoManager };
    Refresh DailyRefresh = Refresh::Off;
    // Whether the page's inputs are kept, so that the month shown follows the calendar.
    bool FollowsMonth = false;

    bool operator==(const State&) const = default;
};

// None when there is no state file. Raises std::runtime_error saying that the file is damaged
// when it is anything but a short regular file of a state's lines with sound values, and a
// FileError when it cannot be read.
std::optional<State> ReadState(const std::filesystem::path& file);
// Replaces the file whole and durably, so that a crash leaves the old state or the new one.
// Raises std::runtime_error for a value that would break the file's lines.
void WriteState(const std::filesystem::path& file, const State& state);
// Puts a state written to `pending` in place of `file`, durably.
void CommitState(const std::filesystem::path& pending, const std::filesystem::path& file);

// A name no image of ours has had, taken in the folder at once (desktops that cache images by
// name see a new one each time, and no other run can take it).
std::filesystem::path ReserveImagePath(const std::filesystem::path& folder);
// Removes our images but `kept`, and whatever a run cut short left: empty images and the
// temporary files of images being written.
void RemoveImagesExcept(const std::filesystem::path& folder,
                        const std::vector<std::filesystem::path>& kept);

} // namespace dayvane::wallpaper
