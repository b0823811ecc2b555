#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dayvane::wallpaper {

// A failed file operation as the user reads it: what could not be done, to which path, and the
// system's reason, such as "Cannot make the folder /home/ann/.local/share/dayvane: Permission
// denied".
inline std::runtime_error FileError(const std::string& doing, const std::filesystem::path& path,
                                    const std::error_code& reason) {
    return std::runtime_error("Cannot " + doing + " " + path.string() + ": " + reason.message());
}

inline std::runtime_error FileError(const std::string& doing, const std::filesystem::path& path,
                                    int error) {
    return FileError(doing, path, std::error_code(error, std::generic_category()));
}

// Makes a folder and those above it, raising a FileError.
inline void MakeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw FileError("make the folder", folder, error);
}

} // namespace dayvane::wallpaper
