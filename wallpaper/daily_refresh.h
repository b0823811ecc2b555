#pragma once

#include "wallpaper/desktop_route.h"

namespace dayvane::wallpaper {

// The systemd user timer that sets the last page again every day, so that today's highlight
// moves. Raise std::runtime_error with systemctl's complaint when it cannot be changed.
void EnableDailyRefresh(const Environment& environment);
void DisableDailyRefresh();

} // namespace dayvane::wallpaper
