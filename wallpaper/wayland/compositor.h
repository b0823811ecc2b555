// What the Wayland compositor offers a page that would live on its desktop, asked without Qt.
#pragma once

#include <string>

namespace dayvane::wallpaper::wayland {

// Whether the compositor of `display` (a WAYLAND_DISPLAY name; empty for the variable's) takes a
// connection and offers wlroots' layer shell (zwlr_layer_shell_v1): sway, labwc, river, Wayfire
// and KWin do, GNOME's Mutter does not.
bool OffersLayerShell(const std::string& display = {});

} // namespace dayvane::wallpaper::wayland
