// KDE Plasma: its own tool sets every screen, and what it shows cannot be read back.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

const Family Plasma{
    {{"kde", "KDE Plasma"}},
    "plasma-apply-wallpaperimage",
    nullptr,
    std::nullopt,
    [](const std::string& image, const std::string&) {
        return std::vector<Command>{{"plasma-apply-wallpaperimage", {image}}};
    },
    nullptr,
    nullptr,
};

} // namespace dayvane::wallpaper::desktops
