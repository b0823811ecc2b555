#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dayvane::platform {

// What the running session offers, as environment and file look-ups only: finding a route must
// stay cheap enough for the window's start-up.
struct Environment {
    std::function<std::optional<std::string>(const std::string& name)> Variable;
    std::function<bool(const std::string& path)> IsExecutable;
    // The names of the files in a folder; none when it does not exist.
    std::function<std::vector<std::string>(const std::string& folder)> FilesIn;
    std::function<std::string(const std::string& path)> ReadText;

    static Environment OfThisProcess();
};

// A variable of this process's environment as it is now, an empty value included; none where it
// is not set. The one place the environment is read: OfThisProcess reads through it, and what
// must not wait for an Environment to be handed down (a tool's time, the zone a calendar reader
// is given) asks it directly.
std::optional<std::string> ProcessVariable(const std::string& name);

// The full path of a program found on PATH, empty when there is none.
std::string FindProgram(const Environment& environment, const std::string& program);

// The path of a file beside this program's own (the programs and files installed with it, or
// built beside it); empty where this program's own path cannot be known.
std::filesystem::path BesideThisProgram(const std::string& name);

// An XDG base folder: the variable's value where it is an absolute path, else `fallback` in the
// home folder. Raises std::runtime_error when neither is known.
std::filesystem::path XdgBaseFolder(const Environment& environment, const char* variable,
                                    const char* fallback);

} // namespace dayvane::platform
