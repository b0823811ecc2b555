#include "wallpaper/setter_commands.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

// The image is rendered at the screen's size, so filling keeps it pixel for pixel.
constexpr const char* GnomeOptions = "zoom";

constexpr const char* GnomeSchema = "org.gnome.desktop.background";
constexpr const char* XfceChannel = "xfce4-desktop";

Command Gsettings(const std::string& schema, const std::string& key, const std::string& value) {
    return {"gsettings", {"set", schema, key, value}};
}

bool HasLine(const std::string& text, const std::string& wanted) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == wanted)
            return true;
    }
    return false;
}

std::vector<Command> GnomeCommands(const std::string& image, const std::string& keys) {
    const std::string uri = FileUri(image);
    std::vector<Command> commands = {Gsettings(GnomeSchema, "picture-uri", uri)};
    // GNOME 42 and later shows this one in dark style; older schemas lack it.
    if (HasLine(keys, "picture-uri-dark"))
        commands.push_back(Gsettings(GnomeSchema, "picture-uri-dark", uri));
    commands.push_back(Gsettings(GnomeSchema, "picture-options", GnomeOptions));
    return commands;
}

// One property per monitor and workspace; setting them all covers whichever is showing.
std::vector<Command> XfceCommands(const std::string& image, const std::string& properties) {
    std::vector<Command> commands;
    std::istringstream lines(properties);
    for (std::string property; std::getline(lines, property);) {
        if (property.starts_with("/backdrop/") && property.ends_with("/last-image"))
            commands.push_back({"xfconf-query", {"-c", XfceChannel, "-p", property, "-s", image}});
    }
    if (commands.empty())
        throw std::runtime_error("Xfce shows no background that could be set");
    return commands;
}

// swaymsg hands sway one command line. sway splits it into words at blanks outside double
// quotes and takes the quotes off, keeping a backslash before a quote; then it expands the
// background's path as a shell word (wordexp), where $(...) and `...` would run. So the path
// goes in single quotes for the expansion, a ' as '\'' and a " as '\"', and all of it in double
// quotes for the splitting.
std::string SwayQuoted(const std::string& path) {
    std::string quoted = "\"'";
    for (const char c : path) {
        if (c == '\'')
            quoted += R"('\'')";
        else if (c == '"')
            quoted += R"('\"')";
        else
            quoted += c;
    }
    return quoted + "'\"";
}

} // namespace

std::optional<Command> ProbeCommand(const Route& route) {
    switch (route.Kind) {
    case Desktop::Gnome:
        return Command{"gsettings", {"list-keys", GnomeSchema}};
    case Desktop::Xfce:
        return Command{"xfconf-query", {"-c", XfceChannel, "-l"}};
    default:
        return std::nullopt;
    }
}

std::vector<Command> SetCommands(const Route& route, const std::string& image,
                                 const std::string& probeOutput) {
    switch (route.Kind) {
    case Desktop::Gnome:
        return GnomeCommands(image, probeOutput);
    case Desktop::Cinnamon:
        return {Gsettings("org.cinnamon.desktop.background", "picture-uri", FileUri(image)),
                Gsettings("org.cinnamon.desktop.background", "picture-options", GnomeOptions)};
    case Desktop::Mate:
        return {Gsettings("org.mate.background", "picture-filename", image),
                Gsettings("org.mate.background", "picture-options", GnomeOptions)};
    case Desktop::Plasma:
        return {{"plasma-apply-wallpaperimage", {image}}};
    case Desktop::Xfce:
        return XfceCommands(image, probeOutput);
    case Desktop::Sway:
        return {{"swaymsg", {"output", "*", "bg", SwayQuoted(image), "fill"}}};
    case Desktop::Lxqt:
        return {{"pcmanfm-qt", {"--set-wallpaper", image, "--wallpaper-mode", "zoom"}}};
    case Desktop::Portal:
        break;
    }
    return {};
}

std::vector<Command> ReadBackCommands(const Route& route, const std::string& probeOutput) {
    switch (route.Kind) {
    case Desktop::Gnome:
        return {{"gsettings", {"get", GnomeSchema, "picture-uri"}}};
    case Desktop::Cinnamon:
        return {{"gsettings", {"get", "org.cinnamon.desktop.background", "picture-uri"}}};
    case Desktop::Mate:
        return {{"gsettings", {"get", "org.mate.background", "picture-filename"}}};
    case Desktop::Xfce: {
        // Each property set is read back: the user may have changed any monitor's.
        std::vector<Command> commands;
        for (Command set : XfceCommands("", probeOutput)) {
            set.Arguments.resize(4); // -c CHANNEL -p PROPERTY
            commands.push_back(std::move(set));
        }
        return commands;
    }
    default:
        return {};
    }
}

bool NamesImage(const Route& route, const std::string& output, const std::string& image) {
    std::string shown = output;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' '))
        shown.pop_back();
    switch (route.Kind) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
        return shown == "'" + FileUri(image) + "'";
    case Desktop::Mate:
        return shown == "'" + image + "'";
    default:
        return shown == image;
    }
}

std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

} // namespace dayvane::wallpaper
