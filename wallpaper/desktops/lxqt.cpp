// LXQt: its desktop, pcmanfm-qt, takes one image on its command line for every screen, and
// cannot be read back.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

const Family Lxqt{
    .Desktops = {{"lxqt", "LXQt"}},
    .Tool = "pcmanfm-qt",
    .Set =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<process::Command>{
                {"pcmanfm-qt", {"--set-wallpaper", backdrop.Whole, "--wallpaper-mode", "zoom"}}};
        },
};

} // namespace dayvane::wallpaper::desktops
