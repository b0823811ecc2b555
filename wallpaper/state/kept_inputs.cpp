#include "wallpaper/state/kept_inputs.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace dayvane::wallpaper {

namespace {

constexpr std::size_t Chunk = 64 * 1024;

// Everything the window hands over on standard input, one byte past the bound at most.
std::string ReadBounded(int fd) {
    std::string bytes;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + Chunk);
        const ssize_t got = read(fd, bytes.data() + had, Chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (got < 0)
            throw std::runtime_error(std::string("The inputs could not be read: ") +
                                     std::strerror(errno));
        bytes.resize(had + static_cast<std::size_t>(got));
        if (got == 0 || bytes.size() > calendar::MaxInputsBytes)
            return bytes;
    }
}

} // namespace

calendar::GenerateInputs ReadInputs(std::FILE* stream) {
    return calendar::ParseInputs(ReadBounded(fileno(stream)));
}

calendar::GenerateInputs ReadKeptInputs(const std::filesystem::path& file) {
    const platform::RegularFileContent content =
        platform::ReadRegularFile(file, calendar::MaxInputsBytes);
    using Outcome = platform::RegularFileContent::Outcome;
    if (content.Result == Outcome::Failed)
        throw platform::FileError("read the kept inputs", file, content.Errno);
    if (content.Result == Outcome::NotRegular)
        throw std::runtime_error("The kept inputs " + file.string() + " are not a regular file");
    if (content.Result == Outcome::TooLarge)
        throw std::runtime_error("The kept inputs " + file.string() + " are too long");
    return calendar::ParseInputs(content.Text);
}

void KeepInputs(const std::filesystem::path& file, const calendar::GenerateInputs& inputs) {
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(file, calendar::Serialize(inputs), "keep the page's inputs in",
                       platform::Readers::OwnerOnly);
}

} // namespace dayvane::wallpaper
