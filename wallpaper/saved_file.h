#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dayvane::wallpaper {

// Puts `bytes` in place of the file through the project's one careful save: durable before it
// is in place, and the file as it was after any failure. A new file is readable by its owner
// alone where `ownerOnly` holds. Raises a FileError saying that it could not `doing` the file.
void SaveFile(const std::filesystem::path& file, std::string_view bytes, const std::string& doing,
              bool ownerOnly = false);

// Raises a FileError where a file of that name exists and is not a regular file: a pipe or a
// device would make a save wait or write somewhere else.
void RefuseAnythingButARegularFile(const std::filesystem::path& file, const std::string& doing);

} // namespace dayvane::wallpaper
