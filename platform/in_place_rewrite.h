#pragma once

#include "platform/text_file.h"

#include <cstddef>
#include <functional>
#include <string>

namespace dayvane::platform {

// A regular file opened for writing in place, and the folder it stands in (-1 where the folder
// cannot be opened).
struct InPlaceTarget {
    int Fd = -1;
    int FolderFd = -1;
    std::string BaseName;
};

// Puts `length` new bytes, written by `writeNew` from the start of the file, in place of the
// file's content without making it another file: its links, owner and group stay. The old
// content is never lost:
// - where the folder takes new names, a whole copy is first made durable beside the file under
//   BackupNameFor(its name), and removed once the new content is durable; a crash leaves either
//   a whole file or the old one whole in the backup, which the next rewrite then removes;
// - the new length is reserved before any byte changes, so a full disk or quota fails first;
// - a write that fails part-way puts the old content back before the error is raised.
void RewriteInPlace(const InPlaceTarget& target, std::size_t length,
                    const std::function<void()>& writeNew, const FileCalls& calls);

} // namespace dayvane::platform
