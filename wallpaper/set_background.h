#pragma once

#include "wallpaper/client/route.h"
#include "wallpaper/render/request.h"

namespace dayvane::wallpaper {

// Renders the page and makes it the background through `route`, keeping the state for the
// daily refresh and starting that refresh the first time. The previous background stays until
// a complete image is ready and is never replaced by a failed one. Raises std::runtime_error
// saying what went wrong and how the desktop was left.
void SetPageAsBackground(const RenderRequest& request, const Route& route,
                         const platform::Environment& environment, const StatusFunction& status);

} // namespace dayvane::wallpaper
