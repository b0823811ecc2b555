#include "platform/saved_file.h"

#include "platform/runtime_error.h"
#include "platform/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

FileError::FileError(const std::string& doing, const std::filesystem::path& path,
                     const std::error_code& reason)
    : FileError(doing, path, reason.message()) {}

FileError::FileError(const std::string& doing, const std::filesystem::path& path, int error)
    : FileError(doing, path, std::error_code(error, std::generic_category())) {}

FileError::FileError(const std::string& doing, const std::filesystem::path& path,
                     const std::string& reason)
    : std::runtime_error("Cannot " + doing + " " + path.string() + ": " + reason) {}

void SaveFile(const std::filesystem::path& file, std::string_view bytes, const std::string& doing,
              Readers readers) {
    // A pipe or a device under the name holds nothing of ours: the file takes its place, as a
    // rename over it would, instead of being streamed into it.
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        unlink(file.c_str());
    // The careful save keeps the mode of the file it replaces: a new private one starts so, and
    // is taken away again if nothing could be written to it.
    bool madeEmpty = false;
    if (readers == Readers::OwnerOnly) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            madeEmpty = true;
        }
    }
    try {
        TextFile saved;
        saved.Assign(file.string());
        saved.Rewrite();
        saved.WriteBorrowed(bytes);
        saved.Close();
    } catch (const InOutError& error) {
        if (madeEmpty)
            unlink(file.c_str());
        throw FileError(doing, file, error.SystemError() != 0 ? error.SystemError() : EIO);
    }
}

void MoveInPlace(const std::filesystem::path& saved, const std::filesystem::path& file,
                 const std::string& doing) {
    if (rename(saved.c_str(), file.c_str()) != 0)
        throw FileError(doing, file, errno);
    const int folder = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && fsync(folder) == 0;
    const int error = errno;
    if (folder >= 0)
        close(folder);
    if (!synced)
        throw FileError(doing, file, error);
}

void MakeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw FileError("make the folder", folder, error);
}

void RefuseAnythingButARegularFile(const std::filesystem::path& file, const std::string& doing) {
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw FileError(doing, file, std::string("it is not a regular file"));
}

} // namespace dayvane::platform
