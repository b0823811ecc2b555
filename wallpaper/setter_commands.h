#pragma once

#include "wallpaper/desktop_route.h"

#include <optional>
#include <string>
#include <vector>

namespace dayvane::wallpaper {

struct Command {
    std::string Program;
    std::vector<std::string> Arguments;

    bool operator==(const Command&) const = default;
};

// What a route must read before it can set anything (the keys that the desktop has), if any.
std::optional<Command> ProbeCommand(const Route& route);

// The commands that make `image` the background, in order, given what the probe printed.
// Raises std::runtime_error when the probe shows nothing that could take the image. The portal
// is not reached by a command and gives none.
std::vector<Command> SetCommands(const Route& route, const std::string& image,
                                 const std::string& probeOutput);

// The commands whose output says what the desktop shows now, given what the probe printed;
// none for a desktop that cannot be read back (sway, KDE Plasma, LXQt, the portal).
std::vector<Command> ReadBackCommands(const Route& route, const std::string& probeOutput);

// Whether what a read-back command printed names `image`.
bool NamesImage(const Route& route, const std::string& output, const std::string& image);

// A file: URI for an absolute path, every byte outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path);

} // namespace dayvane::wallpaper
