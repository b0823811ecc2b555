/*
 * Sets an image as the background, or reads back whether it is shown, by running the commands that
 * the route's Family builds. Where the family has a probe, its output is fetched first and passed
 * to the builder. SetBackground turns tool failures into SetFailure, which tells whether settings
 * may have changed.
 */
#include "wallpaper/desktop_setter.h"

#include "wallpaper/client/child_process.h"
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper {

namespace {

std::string ProbeOutput(const Family& family) {
    return family.Probe ? RunCommand(*family.Probe) : std::string();
}

} // namespace

std::optional<bool> ShowsImage(const Route& route, const QString& image) {
    const Family& family = *route.Desktops;
    if (family.ReadBack == nullptr)
        return std::nullopt;
    const std::vector<Command> commands = family.ReadBack(ProbeOutput(family));
    for (const Command& command : commands) {
        std::string shown = RunCommand(command);
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' '))
            shown.pop_back();
        // One setting that names another image is enough for false.
        if (!family.Names(shown, image.toStdString()))
            return false;
    }
    return true;
}

bool ChangedOnTheDesktop(const Route& route, const std::string& image) {
    try {
        const std::optional<bool> shows = ShowsImage(route, QString::fromStdString(image));
        // A desktop without read-back counts as unchanged.
        return shows && !*shows;
    } catch (const std::runtime_error&) {
        return false; // a desktop that cannot be asked now is not taken to have changed
    }
}

void SetBackground(const Route& route, const QString& image) {
    const Family& family = *route.Desktops;
    if (family.ThroughPortal()) {
        SetThroughPortal(image);
        return;
    }
    std::vector<Command> commands;
    try {
        // If the probe fails, no setting command has run yet, hence false below.
        commands = family.Set(image.toStdString(), ProbeOutput(family));
    } catch (const std::runtime_error& error) {
        throw SetFailure(error.what(), false);
    }
    // Once a command has run, the desktop may name the image in some of its settings.
    bool touched = false;
    for (const Command& command : commands) {
        try {
            RunCommand(command);
        } catch (const CommandFailure& failure) {
            // A refusal of the first command leaves the desktop untouched; a crash there, or a
            // refusal of the second, may not.
            throw SetFailure(failure.what(), touched || !failure.Refused());
        }
        touched = true;
    }
}

} // namespace dayvane::wallpaper
