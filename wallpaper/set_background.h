#pragma once

#include "wallpaper/desktops/route.h"
#include "wallpaper/month/request.h"
#include "wallpaper/protocol/status.h"

namespace dayvane::wallpaper {

// Renders the page and makes it the background through `route`, keeping the state for the
// daily refresh and starting that refresh the first time. The previous background stays until
// a complete image is ready and is never replaced by a failed one. Raises std::runtime_error
// saying what went wrong and how the desktop was left.
void SetPageAsBackground(const month::SetRequest& request, const desktops::Route& route,
                         const platform::Environment& environment,
                         const protocol::StatusFunction& status);

} // namespace dayvane::wallpaper
