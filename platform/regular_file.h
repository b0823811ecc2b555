#pragma once

#include <cstddef>
#include <string>

namespace dayvane::platform {

// What reading a regular file whole gave.
struct RegularFileContent {
    enum class Outcome { Read, Failed, NotRegular, TooLarge };
    Outcome Result = Outcome::Read;
    int Errno = 0; // the system's reason where it Failed
    std::string Text;
};

// A regular file's whole content, read without waiting: a pipe or a device under the name is
// refused rather than waited on or read for ever, and a file of more than `most` bytes is not
// read. For what other programs or users may leave under a name the program reads.
RegularFileContent ReadRegularFile(const std::string& path, std::size_t most);

} // namespace dayvane::platform
