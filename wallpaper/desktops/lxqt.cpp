// LXQt: its desktop, pcmanfm-qt, takes the image on its command line and cannot be read back.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

const Family Lxqt{
    {{"lxqt", "LXQt"}},
    "pcmanfm-qt",
    nullptr,
    std::nullopt,
    [](const std::string& image, const std::string&) {
        return std::vector<Command>{
            {"pcmanfm-qt", {"--set-wallpaper", image, "--wallpaper-mode", "zoom"}}};
    },
    nullptr,
    nullptr,
};

} // namespace dayvane::wallpaper::desktops
