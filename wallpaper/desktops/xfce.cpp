// Xfce: one xfconf property for each monitor and workspace. Each monitor's properties are given
// the image of the screen of its name, and those of monitors no screen names the first screen's;
// setting every workspace covers whichever is showing, and each is read back, since the user may
// change any one.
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

// The image for a property such as /backdrop/screen0/monitorHDMI-1/workspace0/last-image.
const std::string& ImageFor(const std::string& property, const screens::Backdrop& backdrop) {
    for (const screens::ScreenImage& screen : backdrop.Screens) {
        const std::string& name = screen.Where.Name;
        if (!name.empty() && property.find("/monitor" + name + "/") != std::string::npos)
            return screen.Image;
    }
    return backdrop.Whole;
}

} // namespace

const Family Xfce{
    .Desktops = {{"xfce", "Xfce"}},
    .Tool = "xfconf-query",
    .Images = Family::Takes::ImagePerScreen,
    .Probe = process::Command{"xfconf-query", {"-c", Channel, "-l"}},
    .Set =
        [](const screens::Backdrop& backdrop, const std::string& properties) {
            std::vector<process::Command> commands;
            for (const std::string& property : ImageProperties(properties))
                commands.push_back(
                    {"xfconf-query",
                     {"-c", Channel, "-p", property, "-s", ImageFor(property, backdrop)}});
            return commands;
        },
    .ReadBack =
        [](const screens::Backdrop& backdrop, const std::string& properties) {
            std::vector<ReadBackCommand> commands;
            for (const std::string& property : ImageProperties(properties))
                commands.push_back({{"xfconf-query", {"-c", Channel, "-p", property}},
                                    ImageFor(property, backdrop)});
            return commands;
        },
    .Names = [](const std::string& shown, const std::string& image) { return shown == image; },
    .PutShown =
        [](const ReadBackCommand& setting, const std::string& shown) {
            process::Command put = setting.Asks; // xfconf-query -c CHANNEL -p PROPERTY
            put.Arguments.insert(put.Arguments.end(), {"-s", shown});
            return put;
        },
    .FileShown = [](const std::string& shown) { return shown; },
};

} // namespace dayvane::wallpaper::desktops
