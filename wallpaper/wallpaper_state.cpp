#include "wallpaper/wallpaper_state.h"

#include "wallpaper/file_error.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace fs = std::filesystem;

namespace {

constexpr const char* ImagePrefix = "wallpaper-";
constexpr const char* ImageSuffix = ".png";

bool IsOurImage(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with(ImagePrefix) && name.ends_with(ImageSuffix);
}

} // namespace

fs::path XdgBaseFolder(const Environment& environment, const char* variable, const char* fallback) {
    // A relative path in these variables is invalid and must be ignored.
    if (const auto value = environment.Variable(variable); value && value->starts_with('/'))
        return *value;
    const auto home = environment.Variable("HOME");
    if (!home)
        throw std::runtime_error("Neither " + std::string(variable) + " nor HOME is set");
    return fs::path(*home) / fallback;
}

Places Places::For(const Environment& environment) {
    return {XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share") / "dayvane",
            XdgBaseFolder(environment, "XDG_STATE_HOME", ".local/state") / "dayvane" / "wallpaper"};
}

std::optional<State> ReadState(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        throw FileError("read the state file", file, error);
    }
    State state;
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "page")
            state.Page = value;
        else if (key == "desktop")
            state.Desktop = value;
        else if (key == "image")
            state.Image = value;
        else if (key == "size")
            std::sscanf(value.c_str(), "%dx%d@%lf", &state.Width, &state.Height, &state.Scale);
        else if (key == "timer")
            state.TimerEnabled = value == "enabled";
    }
    return state;
}

void WriteState(const fs::path& file, const State& state) {
    for (const std::string* value : {&state.Page, &state.Desktop, &state.Image}) {
        if (value->find('\n') != std::string::npos)
            throw std::runtime_error("A path with a line break cannot be kept: " + *value);
    }
    MakeFolders(file.parent_path());
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "page=" << state.Page << "\ndesktop=" << state.Desktop << "\nimage=" << state.Image
            << "\nsize=" << state.Width << 'x' << state.Height << '@' << state.Scale
            << "\ntimer=" << (state.TimerEnabled ? "enabled" : "disabled") << '\n';
        out.close();
        if (!out)
            throw FileError("write the state file", temporary, errno);
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error)
        throw FileError("replace the state file", file, error);
}

fs::path NewImagePath(const fs::path& folder) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    for (int attempt = 0;; ++attempt) {
        const fs::path candidate = folder / (ImagePrefix + std::to_string(milliseconds) + "-" +
                                             std::to_string(attempt) + ImageSuffix);
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate;
    }
}

void RemoveImagesExcept(const fs::path& folder, const fs::path& current, const fs::path& previous) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& file = entry->path();
        if (IsOurImage(file) && file != current && file != previous)
            fs::remove(file, error);
    }
}

} // namespace dayvane::wallpaper
