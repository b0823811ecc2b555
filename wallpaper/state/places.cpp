/*
 * Names the files a run keeps and clears old images out of their folder. Ownership is decided by
 * name alone: RemoveImagesExcept recognises the prefixes and suffixes that ReserveImagePath and
 * ThumbnailOf build, so these have to change together. Pending states are found the same way, by
 * the marker that NewPendingFile puts after the state file's name.
 */
#include "wallpaper/state/places.h"

#include "platform/clock.h"
#include "platform/saved_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace dayvane::wallpaper::state {

namespace fs = std::filesystem;

namespace {

constexpr const char* ImagePrefix = "wallpaper-";
constexpr const char* ImageSuffix = ".png";
constexpr const char* ThumbnailPrefix = "thumbnail-";

bool IsOurImage(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(ImagePrefix) && name.ends_with(ImageSuffix);
}

// The hidden temporary file of one of our images being saved.
bool IsImageBeingWritten(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(std::string(".") + ImagePrefix) && name.ends_with(".tmp");
}

// The image a thumbnail of ours is of; none for any other file.
std::optional<fs::path> ImageOf(const fs::path& thumbnail) {
    const std::string name = thumbnail.filename().string();
    if (!name.starts_with(ThumbnailPrefix))
        return std::nullopt;
    // thumbnail-wallpaper-5-0.png gives wallpaper-5-0.png in the same folder; thumbnail-cat.png
    // gives cat.png, which is not our kind of name, so it counts as no thumbnail.
    const fs::path image = thumbnail.parent_path() / name.substr(std::strlen(ThumbnailPrefix));
    return IsOurImage(image) ? std::optional(image) : std::nullopt;
}

bool IsKept(const fs::path& file, const std::vector<fs::path>& kept) {
    // Paths are compared as written, without asking the disk, so the kept ones must spell the
    // folder as the caller of RemoveImagesExcept does.
    return std::find(kept.begin(), kept.end(), file) != kept.end();
}

} // namespace

fs::path ThumbnailOf(const fs::path& image) {
    return image.parent_path() / (ThumbnailPrefix + image.filename().string());
}

Places Places::For(const platform::Environment& environment) {
    return {platform::XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share") / "dayvane",
            platform::XdgBaseFolder(environment, "XDG_STATE_HOME", ".local/state") / "dayvane" /
                "wallpaper",
            platform::XdgBaseFolder(environment, "XDG_CACHE_HOME", ".cache") / "dayvane" /
                "events"};
}

fs::path Places::NewPendingFile() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return StateFile.string() + ".pending-" + std::to_string(getpid()) + "-" + std::to_string(now);
}

std::vector<fs::path> Places::PendingFiles() const {
    const std::string prefix = StateFile.filename().string() + ".pending-";
    std::vector<fs::path> pending;
    std::error_code error;
    for (fs::directory_iterator entry(StateFile.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // A pending state's inputs, and temporary files under the same prefix, are not states
        // themselves and are passed over.
        if (name.starts_with(prefix) && !name.ends_with(".inputs") && !name.ends_with(".tmp"))
            pending.push_back(entry->path());
    }
    // Directory order is unspecified. The sort makes it repeatable, by text and not by age:
    // process 1000 comes before process 999.
    std::sort(pending.begin(), pending.end());
    return pending;
}

fs::path ReserveImagePath(const fs::path& folder) {
    platform::MakeFolders(folder);
    const auto now = platform::Now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    for (int attempt = 0;; ++attempt) {
        const fs::path candidate = folder / (ImagePrefix + std::to_string(milliseconds) + "-" +
                                             std::to_string(attempt) + ImageSuffix);
        // O_EXCL checks and creates in one step: of two runs in the same millisecond, one gets the
        // name ending in -0 and the other moves on to -1. The empty file left behind holds the
        // name.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        // Only a taken name is worth another number; a missing permission or a full disk would
        // keep the loop going for ever.
        if (errno != EEXIST)
            throw platform::FileError("make an image in", folder, errno);
    }
}

void RemoveImagesExcept(const fs::path& folder, const std::vector<fs::path>& kept) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& file = entry->path();
        const std::optional<fs::path> thumbnailOf = ImageOf(file);
        const bool ours = IsOurImage(file) || IsImageBeingWritten(file) || thumbnailOf;
        // A thumbnail shares the fate of its image, so callers list images only. Temporary files
        // are looked up under their own names.
        if (ours && !IsKept(thumbnailOf.value_or(file), kept)) {
            std::error_code ignored; // one that cannot go now goes with a later run
            fs::remove(file, ignored);
        }
    }
}

} // namespace dayvane::wallpaper::state
