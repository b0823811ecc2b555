/*
 * Saves a file through platform::TextFile, turning its errors into a FileError, and lets callers
 * refuse a target that is no regular file; SaveFile does not make that check itself.
 */
#include "wallpaper/saved_file.h"

#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "wallpaper/file_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper {

void SaveFile(const std::filesystem::path& file, std::string_view bytes, const std::string& doing,
              bool ownerOnly) {
    // The careful save keeps the mode of the file it replaces: a new private one starts so.
    if (ownerOnly) {
        // O_EXCL makes this fail for a file that exists, which then keeps its mode.
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    std::error_code ignored;
    try {
        platform::TextFile saved;
        saved.Assign(file.string());
        saved.Rewrite();
        saved.WriteBorrowed(bytes);
        saved.Close();
    } catch (const platform::InOutError& error) {
        if (ownerOnly && std::filesystem::is_empty(file, ignored))
            unlink(file.c_str());
        // EIO stands in where the error carries no system code.
        throw FileError(doing, file, error.SystemError() != 0 ? error.SystemError() : EIO);
    }
}

void RefuseAnythingButARegularFile(const std::filesystem::path& file, const std::string& doing) {
    struct stat status {};
    // A missing file passes, as does a link to a regular one.
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw std::runtime_error("Cannot " + doing + " " + file.string() +
                                 ": it is not a regular file");
}

} // namespace dayvane::wallpaper
