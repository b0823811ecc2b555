#pragma once

#include "wallpaper/setter_commands.h"

#include <stdexcept>
#include <string>

namespace dayvane::wallpaper {

// A tool that did not do its work, with its own complaint.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(const std::string& complaint, bool refused)
        : std::runtime_error(complaint), refused_(refused) {}
    // Whether the tool never started or ran to its end and said no: it changed nothing. One that
    // crashed or was stopped may have changed some of what it was asked to.
    bool Refused() const { return refused_; }

private:
    bool refused_;
};

// Runs a desktop's tool to its end and returns what it printed. Raises CommandFailure when it
// is missing, fails or does not finish in time.
std::string RunCommand(const Command& command);

} // namespace dayvane::wallpaper
