#pragma once

#include "platform/environment.h"

#include <filesystem>
#include <vector>

namespace dayvane::wallpaper::state {

// Where the companion keeps its images, its state and its caches, after the XDG base folders.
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

    static Places For(const platform::Environment& environment);
};

// A name no image of ours has had, taken in the folder at once (desktops that cache images by
// name see a new one each time, and no other run can take it), for a file readable by its owner
// alone: the image shows the user's messages. Raises platform::FileError.
std::filesystem::path ReserveImagePath(const std::filesystem::path& folder);

// The small copy of an image of ours that the windows show, beside it.
std::filesystem::path ThumbnailOf(const std::filesystem::path& image);

// Removes our images but `kept`, with their thumbnails, and whatever a run cut short left: empty
// images and the temporary files of images being written.
void RemoveImagesExcept(const std::filesystem::path& folder,
                        const std::vector<std::filesystem::path>& kept);

} // namespace dayvane::wallpaper::state
