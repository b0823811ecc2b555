/*
 * Finds the folders the program uses, keeps the wallpaper settings as a text file of key=value
 * lines, and reserves and clears the PNG files they point to. A new state is meant to go through a
 * pending file: NewPendingFile names it, WriteState fills it, and CommitState renames it over the
 * real state file, so a reader finds either the old state or the new one. ReadState checks what it
 * loads and throws on a damaged file, but treats a missing one as no state yet. Nothing here takes
 * a lock.
 */
#include "wallpaper/wallpaper_state.h"

#include "platform/regular_file.h"
#include "wallpaper/file_error.h"
#include "wallpaper/saved_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper {

namespace fs = std::filesystem;

namespace {

constexpr const char* ImagePrefix = "wallpaper-";
constexpr const char* ImageSuffix = ".png";
// A state is a few lines of paths; anything longer is not one.
constexpr std::size_t MaxStateBytes = 8 * 1024;

// The prefix and suffix are the only mark of ownership, so ReserveImagePath must build its names
// from the same two constants or RemoveImagesExcept would miss the files.
bool IsOurImage(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(ImagePrefix) && name.ends_with(ImageSuffix);
}

// The hidden temporary file of one of our images being saved.
bool IsImageBeingWritten(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(std::string(".") + ImagePrefix) && name.ends_with(".tmp");
}

// Returns the exception rather than throwing it, so the throw stays visible at each call.
std::runtime_error Damaged(const fs::path& file, const std::string& why) {
    return std::runtime_error("The state file " + file.string() + " is damaged: " + why);
}

bool ParseSize(const std::string& text, State& state) {
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%d@%lf%c", &state.Width, &state.Height, &state.Scale,
                       &end) == 3 &&
           !SizeProblem(state.Width, state.Height, state.Scale);
}

} // namespace

fs::path XdgBaseFolder(const Environment& environment, const char* variable, const char* fallback) {
    // A relative path in these variables is invalid and must be ignored.
    if (const auto value = environment.Variable(variable); value && value->starts_with('/'))
        return *value;
    // Reached when the variable is unset, empty or relative.
    const auto home = environment.Variable("HOME");
    if (!home)
        throw std::runtime_error("Neither " + std::string(variable) + " nor HOME is set");
    return fs::path(*home) / fallback;
}

Places Places::For(const Environment& environment) {
    return {XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share") / "dayvane",
            XdgBaseFolder(environment, "XDG_STATE_HOME", ".local/state") / "dayvane" / "wallpaper",
            XdgBaseFolder(environment, "XDG_CACHE_HOME", ".cache") / "dayvane" / "events"};
}

// Only makes up a name and creates nothing. The file sits beside the state file because
// CommitState's rename cannot cross file systems. The process id keeps two running processes
// apart, and the clock count separates calls within one.
fs::path Places::NewPendingFile() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return StateFile.string() + ".pending-" + std::to_string(getpid()) + "-" + std::to_string(now);
}

std::vector<fs::path> Places::PendingFiles() const {
    const std::string prefix = StateFile.filename().string() + ".pending-";
    std::vector<fs::path> pending;
    std::error_code error;
    // With the error_code forms, a missing or unreadable folder ends the loop instead of throwing,
    // and the result is whatever was found so far.
    for (fs::directory_iterator entry(StateFile.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Names ending in .inputs or .tmp share the prefix but are not pending states themselves.
        if (name.starts_with(prefix) && !name.ends_with(".inputs") && !name.ends_with(".tmp"))
            pending.push_back(entry->path());
    }
    // Directory order is unspecified; sorting gives a stable order by name, which is not an order
    // by age.
    std::sort(pending.begin(), pending.end());
    return pending;
}

// Returns the reason a size is refused, or nothing if it is fine. The scale is checked first
// because the pixel limit is divided by it; isfinite is needed since NaN would pass both range
// comparisons.
std::optional<std::string> SizeProblem(int width, int height, double scale) {
    if (!std::isfinite(scale) || scale < MinScale || scale > MaxScale) {
        std::ostringstream text;
        text << "the scale must be from " << MinScale << " to " << MaxScale;
        return text.str();
    }
    // Width and height are counted before scaling, so at scale 2 each may be at most half of
    // MaxDevicePixels.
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
    // Only a file that does not exist counts as no state; any other failure throws, so an
    // unreadable state is not mistaken for a first run.
    if (content.Result == Outcome::Failed && content.Errno == ENOENT)
        return std::nullopt;
    if (content.Result == Outcome::NotRegular)
        throw Damaged(file, "it is not a regular file");
    if (content.Result == Outcome::TooLarge)
        throw Damaged(file, "it is too long");
    if (content.Result == Outcome::Failed)
        throw FileError("read the state file", file, content.Errno);
    const std::string& bytes = content.Text;

    State state;
    bool sized = false;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first '=', so a path may itself contain one. An empty line has none and
        // makes the file damaged.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            throw Damaged(file, "a line is not a setting");
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // Unknown keys are skipped, and a repeated key takes its last value. An unrecognised timer
        // value reads as Off.
        if (key == "page")
            state.Page = value;
        else if (key == "desktop")
            state.Desktop = value;
        else if (key == "image")
            state.Image = value;
        else if (key == "size")
            sized = ParseSize(value, state);
        else if (key == "timer")
            state.DailyRefresh = value == "enabled"      ? State::Refresh::On
                                 : value == "no-manager" ? State::Refresh::NoManager
                                                         : State::Refresh::Off;
        else if (key == "month")
            state.FollowsMonth = value == "follows";
    }
    // Paths must be absolute, which also refuses a file where either line is missing, as long as
    // the fields start out empty.
    if (!state.Page.starts_with('/') || !state.Image.starts_with('/'))
        throw Damaged(file, "it names no page or no image");
    if (!RouteNamed(state.Desktop))
        throw Damaged(file, "it names no desktop that can be set");
    if (!sized)
        throw Damaged(file, "its size is missing or out of bounds");
    return state;
}

void WriteState(const fs::path& file, const State& state) {
    // Each value takes one line, so a line break inside a path would be read back as a separate
    // setting.
    for (const std::string* value : {&state.Page, &state.Desktop, &state.Image}) {
        if (value->find('\n') != std::string::npos)
            throw std::runtime_error("A path with a line break cannot be kept: " + *value);
    }
    std::ostringstream text;
    text << "page=" << state.Page << "\ndesktop=" << state.Desktop << "\nimage=" << state.Image
         << "\nsize=" << state.Width << 'x' << state.Height << '@' << state.Scale << "\ntimer="
         << (state.DailyRefresh == State::Refresh::On          ? "enabled"
             : state.DailyRefresh == State::Refresh::NoManager ? "no-manager"
                                                               : "disabled")
         << "\nmonth=" << (state.FollowsMonth ? "follows" : "fixed") << '\n';
    MakeFolders(file.parent_path());
    SaveFile(file, text.str(), "write the state file");
}

// The rename replaces the old state in one step. Syncing the folder afterwards is what makes the
// new name survive a crash. If only the sync fails this still throws, although the new state is
// already in place.
void CommitState(const fs::path& pending, const fs::path& file) {
    std::error_code error;
    fs::rename(pending, file, error);
    if (error)
        throw FileError("replace the state file", file, error);
    const int folder = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && fsync(folder) == 0;
    // Saved before close, which may change errno.
    const int syncError = errno;
    if (folder >= 0)
        close(folder);
    if (!synced)
        throw FileError("keep the state file", file, syncError);
}

// Creates an empty file to claim the name, which the caller then fills. O_EXCL makes the claim
// atomic: if wallpaper-1700000000000-0.png exists, the next try ends in -1.png. Any error but
// EEXIST throws, so the loop cannot spin on a folder that refuses files.
fs::path ReserveImagePath(const fs::path& folder) {
    MakeFolders(folder);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    for (int attempt = 0;; ++attempt) {
        const fs::path candidate = folder / (ImagePrefix + std::to_string(milliseconds) + "-" +
                                             std::to_string(attempt) + ImageSuffix);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            throw FileError("make an image in", folder, errno);
    }
}

// Paths are compared as written, so the kept ones must be spelled with the same folder as the one
// passed here. Files that are not ours stay, while a reserved image or a temporary still being
// written goes unless it is listed. A missing folder is no error.
void RemoveImagesExcept(const fs::path& folder, const std::vector<fs::path>& kept) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& file = entry->path();
        if ((IsOurImage(file) || IsImageBeingWritten(file)) &&
            std::find(kept.begin(), kept.end(), file) == kept.end()) {
            std::error_code ignored; // one that cannot go now goes with a later run
            fs::remove(file, ignored);
        }
    }
}

} // namespace dayvane::wallpaper
