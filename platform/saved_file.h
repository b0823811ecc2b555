#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace dayvane::platform {

// A file operation that failed, as the user reads it: what could not be done, to which path,
// and the system's reason, such as "Cannot make the folder /home/ann/.local/share/dayvane:
// Permission denied".
class FileError : public std::runtime_error {
public:
    FileError(const std::string& doing, const std::filesystem::path& path,
              const std::error_code& reason);
    FileError(const std::string& doing, const std::filesystem::path& path, int error);
    // For a reason the system has no number for, such as "it is not a regular file".
    FileError(const std::string& doing, const std::filesystem::path& path,
              const std::string& reason);
};

// Who may read a file that a save makes.
enum class Readers { AsBefore, OwnerOnly };

// Puts `bytes` in place of the file, the careful way: durable before it is in place, and the
// file as it was after any failure (TextFile's replace or in-place rewrite). A pipe or a device
// under the name is replaced, never written to. A file that did not exist is made readable by
// its owner alone where `readers` says so; one that exists keeps its mode. Raises FileError
// saying that it could not `doing` the file.
void SaveFile(const std::filesystem::path& file, std::string_view bytes, const std::string& doing,
              Readers readers = Readers::AsBefore);

// Puts a file saved whole and durably beside `file` in its place, durably: a crash leaves the
// old file or the new one. Raises FileError saying that it could not `doing` the file.
void MoveInPlace(const std::filesystem::path& saved, const std::filesystem::path& file,
                 const std::string& doing);

// Makes a folder and those above it; raises FileError.
void MakeFolders(const std::filesystem::path& folder);

// Raises FileError where a file of that name exists and is not a regular file: a pipe or a
// device would make a save wait or write somewhere else.
void RefuseAnythingButARegularFile(const std::filesystem::path& file, const std::string& doing);

} // namespace dayvane::platform
