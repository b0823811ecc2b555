/*
 * Reads calendar inputs from standard input or from a file, and writes them to a file. Both
 * readers collect the text under the same size bound and hand it to one parsing step, so that a
 * damaged text is reported with the name of its source. Standard input has a deadline as well, set
 * once for the whole read.
 */
#include "wallpaper/state/kept_inputs.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"
#include "wallpaper/protocol/protocol.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace dayvane::wallpaper::state {

namespace {

constexpr std::size_t Chunk = 64 * 1024;

// Inputs parsed, a damaged text said with whose inputs they are.
calendar::GenerateInputs Parsed(std::string_view text, const std::string& named) {
    try {
        return calendar::ParseInputs(text);
    } catch (const std::runtime_error& damaged) {
        throw std::runtime_error(named + " are damaged: " + damaged.what());
    }
}

// Everything the window hands over on standard input, one byte past the bound at most: a writer
// that never closes is given up on at the deadline.
std::string ReadBounded(int fd, const std::string& named) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + protocol::InputsDeadline;
    std::string bytes;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        // The time left is worked out anew on each pass, so bytes trickling in do not restart the
        // wait. It is held at 0 or above because a negative timeout makes poll wait for ever.
        const int polled = poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            throw std::runtime_error(named + " did not arrive within " +
                                     std::to_string(protocol::InputsDeadline.count()) + " seconds");
        const std::size_t had = bytes.size();
        bytes.resize(had + Chunk);
        const ssize_t got = polled < 0 ? -1 : read(fd, bytes.data() + had, Chunk);
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (got < 0)
            throw std::runtime_error(named + " could not be read: " + std::strerror(errno));
        bytes.resize(had + static_cast<std::size_t>(got));
        // A read of 0 means the writer has closed its end. A text past the bound is returned
        // uncut, so that its length still shows it.
        if (got == 0 || bytes.size() > calendar::MaxInputsBytes)
            return bytes;
    }
}

} // namespace

calendar::GenerateInputs ReadHandedOverInputs() {
    const std::string named = "The inputs handed over on standard input";
    return Parsed(ReadBounded(STDIN_FILENO, named), named);
}

calendar::GenerateInputs ReadInputsFile(const std::filesystem::path& file,
                                        const std::string& named) {
    const platform::RegularFileContent content =
        platform::ReadRegularFile(file, calendar::MaxInputsBytes);
    using Outcome = platform::RegularFileContent::Outcome;
    if (content.Result == Outcome::Failed)
        throw platform::FileError("read " + named, file, content.Errno);
    std::string inputs = named + " " + file.string();
    // The name now opens the message: "the kept inputs" becomes "The kept inputs" and the path.
    // The cast matters because toupper is undefined for negative char values.
    inputs.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(inputs.front())));
    if (content.Result == Outcome::NotRegular)
        throw std::runtime_error(inputs + " are not a regular file");
    if (content.Result == Outcome::TooLarge)
        throw std::runtime_error(inputs + " are too long");
    return Parsed(content.Text, inputs);
}

void KeepInputs(const std::filesystem::path& file, const calendar::GenerateInputs& inputs) {
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(file, calendar::Serialize(inputs), "keep the page's inputs in",
                       platform::Readers::OwnerOnly);
}

} // namespace dayvane::wallpaper::state
