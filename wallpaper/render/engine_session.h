#pragma once

#include "platform/environment.h"

namespace dayvane::wallpaper::render {

// Sets up, before the application object exists, how the engine draws and on which display:
// the session's own where it answers, else off screen, at the size and scale of the last set
// when `refresh` is true. A display that is named but gone (a timer can inherit a stale one)
// counts as none, so that a run never aborts for want of one.
void PrepareEngineSession(const platform::Environment& environment, bool refresh);

} // namespace dayvane::wallpaper::render
