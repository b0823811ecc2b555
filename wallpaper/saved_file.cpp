#include "wallpaper/saved_file.h"

#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "wallpaper/file_error.h"

#include <cerrno>
#include <sys/stat.h>

namespace dayvane::wallpaper {

void SaveFile(const std::filesystem::path& file, std::string_view bytes, const std::string& doing) {
    try {
        platform::TextFile saved;
        saved.Assign(file.string());
        saved.Rewrite();
        saved.WriteBorrowed(bytes);
        saved.Close();
    } catch (const platform::InOutError& error) {
        throw FileError(doing, file, error.SystemError() != 0 ? error.SystemError() : EIO);
    }
}

void RefuseAnythingButARegularFile(const std::filesystem::path& file, const std::string& doing) {
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw std::runtime_error("Cannot " + doing + " " + file.string() +
                                 ": it is not a regular file");
}

} // namespace dayvane::wallpaper
