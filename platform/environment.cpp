/*
 * Answers what the running process can see: variables, programs on PATH, base folders and files
 * beside the executable. FindProgram and XdgBaseFolder ask only the functions of the Environment
 * they are given, so a caller can supply its own answers; OfThisProcess fills one with the real
 * look-ups.
 */
#include "platform/environment.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::platform {

namespace {

// Without a string stream: the window finds its route at start-up, where a stream's locale
// would cost more than all the rest.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < text.size();) {
        // After the last separator find gives npos, which min turns into the text's end. "a::b"
        // gives "a", "" and "b", but "a:" gives only "a", since start then equals the size.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<std::string> ProcessVariable(const std::string& name) {
    // The text is copied at once, because a later change to the environment may invalidate the
    // pointer.
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

Environment Environment::OfThisProcess() {
    return {
        [](const std::string& name) -> std::optional<std::string> {
            std::optional<std::string> value = ProcessVariable(name);
            // An empty variable counts as unset here, so the defaults of FindProgram and
            // XdgBaseFolder apply to it too.
            return value && !value->empty() ? value : std::nullopt;
        },
        [](const std::string& path) {
            struct stat status {};
            // The type is checked as well because a folder that may be entered also passes X_OK.
            // stat follows links, so a link to a program counts.
            return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                   ::access(path.c_str(), X_OK) == 0;
        },
        [](const std::string& folder) {
            std::vector<std::string> names;
            std::error_code error;
            // The error code keeps a missing or unreadable folder from throwing; a failure
            // part-way ends the loop with the names found so far.
            for (std::filesystem::directory_iterator entry(folder, error), end;
                 !error && entry != end; entry.increment(error))
                names.push_back(entry->path().filename().string());
            return names;
        },
        [](const std::string& path) {
            // A file that cannot be opened reads as an empty text.
            std::ifstream file(path);
            return std::string(std::istreambuf_iterator<char>(file), {});
        },
    };
}

std::filesystem::path BesideThisProgram(const std::string& name) {
    std::error_code unknown;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", unknown);
    return unknown ? std::filesystem::path() : self.parent_path() / name;
}

std::string FindProgram(const Environment& environment, const std::string& program) {
    const std::string path = environment.Variable("PATH").value_or("/usr/bin:/bin");
    for (const std::string& folder : Split(path, ':')) {
        // An empty PATH entry stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (environment.IsExecutable(candidate))
            return candidate;
    }
    return {};
}

std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* fallback) {
    // A relative path in these variables is invalid and must be ignored.
    if (const auto value = environment.Variable(variable); value && value->starts_with('/'))
        return *value;
    const auto home = environment.Variable("HOME");
    if (!home)
        throw std::runtime_error("Neither " + std::string(variable) + " nor HOME is set");
    return std::filesystem::path(*home) / fallback;
}

} // namespace dayvane::platform
