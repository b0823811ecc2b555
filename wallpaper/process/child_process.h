#pragma once

#include "wallpaper/process/command.h"

#include <QProcess>

#include <chrono>
#include <stdexcept>
#include <string>

namespace dayvane::wallpaper::process {

// Starts the process's children in a process group of their own, holding none of our
// descriptors past standard input, output and error, so that ending one ends all it started and
// none keeps our sockets and memory open.
void IsolateChildren(QProcess& process);

// Ends a started process and everything it started, at once; its end is still reported as
// usual.
void KillGroup(QProcess& process);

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

// How long a desktop's tool may take: DAYVANE_WALLPAPER_TOOL_TIMEOUT seconds where set (1 to
// 3600), else the protocol's.
std::chrono::milliseconds ToolDeadline();

// Runs a tool to its end and returns what it printed. Raises CommandFailure when it is missing,
// fails or does not finish within ToolDeadline().
std::string RunCommand(const Command& command);

} // namespace dayvane::wallpaper::process
