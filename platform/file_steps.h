#pragma once

#include "platform/text_file.h"

#include <string>
#include <string_view>
#include <sys/types.h>

// The steps that the ways of saving a file share; for the platform layer's own files only.
namespace dayvane::platform::steps {

[[noreturn]] void RaiseErrno(int error);

// A file made in a folder that nobody sees under its final name yet: unnamed where the system
// allows it, else under a fresh hidden temporary name.
struct NewFile {
    int Fd = -1;
    std::string TemporaryName; // empty for an unnamed file
};

// Creates a new file beside `baseName` in the folder; raises the failure's InOutError, but gives
// a file with Fd -1 (errno set) for a permission error, which the caller may get round.
NewFile CreateBeside(int folderFd, std::string_view baseName, mode_t mode, const FileCalls& calls);

// Gives a new file the name `name` in its folder, never replacing a file of that name, and
// takes it as the file's temporary name from then on: gives 0 or the errno of the failure
// (EEXIST when the name is taken).
int LinkAs(NewFile& file, int folderFd, const std::string& name);

// A fresh hidden temporary name beside `baseName`.
std::string FreshTemporaryName(std::string_view baseName);

// Writes all of `bytes` at `offset`, retrying short writes; gives 0 or the errno of the failure.
int WriteAt(int fd, std::string_view bytes, off_t offset);

// Closes a descriptor on the way out of a failure, keeping that failure's errno.
void CloseKeepingErrno(int fd);

} // namespace dayvane::platform::steps
