/*
 * Reads a file whole within a size bound, judging its kind and size from the opened descriptor, so
 * a change of the name in between does not matter. Failed system calls are reported in the result
 * rather than thrown, and the text is emptied unless the outcome is Read.
 */
#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

RegularFileContent ReadRegularFile(const std::string& path, std::size_t most) {
    RegularFileContent content;
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        content.Result = RegularFileContent::Outcome::Failed;
        content.Errno = errno;
        return content;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        content.Result = RegularFileContent::Outcome::Failed;
        content.Errno = errno;
    } else if (!S_ISREG(status.st_mode)) {
        content.Result = RegularFileContent::Outcome::NotRegular;
    } else if (static_cast<std::uintmax_t>(status.st_size) > most) {
        content.Result = RegularFileContent::Outcome::TooLarge;
    } else {
        // Room for the size the file has now and one byte more, which tells a file that grew
        // while being read; it grows only while the file does, and never past the bound.
        content.Text.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            // With most = 10 and a file that had 4 bytes but keeps growing, the buffer goes from 5
            // to 10 to 11 bytes; an 11th byte read proves the file too large and ends the loop.
            if (got == content.Text.size()) {
                if (got > most)
                    break;
                content.Text.resize(std::min(most + 1, got * 2));
            }
            const ssize_t n = read(fd, content.Text.data() + got, content.Text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                content.Result = RegularFileContent::Outcome::Failed;
                content.Errno = errno;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // Cuts the unread rest of the buffer, so the text holds just the bytes that were read.
        content.Text.resize(got);
        if (content.Result == RegularFileContent::Outcome::Read && got > most)
            content.Result = RegularFileContent::Outcome::TooLarge;
    }
    close(fd);
    if (content.Result != RegularFileContent::Outcome::Read)
        content.Text.clear();
    return content;
}

} // namespace dayvane::platform
