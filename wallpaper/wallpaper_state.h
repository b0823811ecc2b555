#pragma once

#include "wallpaper/desktop_route.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dayvane::wallpaper {

// An XDG base folder: the variable's value where it is an absolute path, else `fallback` in the
// home folder. Raises std::runtime_error when neither is known.
std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* fallback);

// Where the companion keeps its images and its one state file, after the XDG base folders.
struct Places {
    std::filesystem::path ImageFolder; // $XDG_DATA_HOME/dayvane
    std::filesystem::path StateFile;   // $XDG_STATE_HOME/dayvane/wallpaper

    static Places For(const Environment& environment);
};

// What the daily refresh needs to do again what was last done.
struct State {
    std::string Page;    // the page last set, an absolute path
    std::string Desktop; // the route's name
    std::string Image;   // the image now shown
    int Width = 0;       // the page's size in CSS pixels, and the device pixels to each
    int Height = 0;
    double Scale = 1;
    bool TimerEnabled = false;

    bool operator==(const State&) const = default;
};

// None when there is no state file yet; raises std::runtime_error when it cannot be read.
std::optional<State> ReadState(const std::filesystem::path& file);
// Replaces the file whole, so that a crash leaves the old state or the new one.
void WriteState(const std::filesystem::path& file, const State& state);

// A name no image of ours has had: desktops that cache images by name see a new one each time.
std::filesystem::path NewImagePath(const std::filesystem::path& folder);
// Removes our images other than these two.
void RemoveImagesExcept(const std::filesystem::path& folder, const std::filesystem::path& current,
                        const std::filesystem::path& previous);

} // namespace dayvane::wallpaper
