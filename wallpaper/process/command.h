#pragma once

#include <string>
#include <vector>

namespace dayvane::wallpaper::process {

// A program to run and its arguments, each handed over as it is: no shell reads them.
struct Command {
    std::string Program;
    std::vector<std::string> Arguments;

    bool operator==(const Command&) const = default;
};

} // namespace dayvane::wallpaper::process
