// Xfce: one xfconf property for each monitor and workspace; setting them all covers whichever
// is showing, and each is read back, since the user may change any one.
#include "wallpaper/desktops/family.h"

#include <sstream>
#include <stdexcept>

namespace dayvane::wallpaper::desktops {

namespace {

constexpr const char* Channel = "xfce4-desktop";

std::vector<std::string> ImageProperties(const std::string& properties) {
    std::vector<std::string> found;
    std::istringstream lines(properties);
    for (std::string property; std::getline(lines, property);) {
        if (property.starts_with("/backdrop/") && property.ends_with("/last-image"))
            found.push_back(property);
    }
    if (found.empty())
        throw std::runtime_error("Xfce shows no background that could be set");
    return found;
}

} // namespace

const Family Xfce{
    {{"xfce", "Xfce"}},
    "xfconf-query",
    nullptr,
    Command{"xfconf-query", {"-c", Channel, "-l"}},
    [](const std::string& image, const std::string& properties) {
        std::vector<Command> commands;
        for (const std::string& property : ImageProperties(properties))
            commands.push_back({"xfconf-query", {"-c", Channel, "-p", property, "-s", image}});
        return commands;
    },
    [](const std::string& properties) {
        std::vector<Command> commands;
        for (const std::string& property : ImageProperties(properties))
            commands.push_back({"xfconf-query", {"-c", Channel, "-p", property}});
        return commands;
    },
    [](const std::string& shown, const std::string& image) { return shown == image; },
};

} // namespace dayvane::wallpaper::desktops
