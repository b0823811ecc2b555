#pragma once

#include "wallpaper/setter_commands.h"

#include <string>

namespace dayvane::wallpaper {

// Runs a desktop's tool to its end and returns what it printed. Raises std::runtime_error with
// the tool's own complaint when it is missing, fails or does not finish in time.
std::string RunCommand(const Command& command);

} // namespace dayvane::wallpaper
