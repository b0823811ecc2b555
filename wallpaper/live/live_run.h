#pragma once

#include "platform/environment.h"
#include "wallpaper/desktops/live_offer.h"
#include "wallpaper/protocol/status.h"

namespace dayvane::wallpaper::live {

// Before the application exists, for --live run: where the session lets the page live, and Qt
// set up to show it there (X for a desktop window, Wayland for the layer shell, never off
// screen), with the engine's lightest ways: no GPU, one process, few heaps.
desktops::LiveOffer PrepareLiveSession(const platform::Environment& environment);

// --live run: the page on the desktop until there is nothing to show or the process is ended.
// Raises std::runtime_error saying why, where the session does not let it live.
int RunLivePage(const platform::Environment& environment, const desktops::LiveOffer& offer,
                const protocol::StatusFunction& status);

} // namespace dayvane::wallpaper::live
