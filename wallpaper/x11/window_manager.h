// What runs on the X display that decides where a page may live on it: the window manager, and a
// desktop of another program's drawn above any window of ours.
#pragma once

#include <string>

namespace dayvane::wallpaper::x11 {

struct DisplayDesktop {
    // The window manager's own name (_NET_WM_NAME of its check window, as EWMH has it), or empty
    // where no manager that follows EWMH runs.
    std::string WindowManager;
    // The class of another program's desktop window (xfdesktop, caja, nemo, pcmanfm...), which
    // the manager keeps above any desktop window of ours; empty where there is none. Ours, a
    // window whose class names dayvane, is not counted.
    std::string OtherDesktop;
};

// Asks the display; `display` names it, empty for $DISPLAY. Raises std::runtime_error where it
// cannot be reached.
DisplayDesktop ReadDisplayDesktop(const std::string& display = {});

} // namespace dayvane::wallpaper::x11
