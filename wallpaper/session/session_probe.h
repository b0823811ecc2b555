#pragma once

#include "platform/environment.h"

#include <string>

namespace dayvane::wallpaper::session {

// Whether a local socket at `path` takes a connection; `abstract` for a name in the abstract
// namespace; one too busy to take it now counts. Cheap enough to ask before every run, and never
// waits.
bool LocalSocketAnswers(const std::string& path, bool abstract = false);

// Whether the session's Wayland display, or its X display, takes a connection; a display that is
// named but gone (a timer can inherit a stale one) does not. An X display on another host is
// taken to answer.
bool WaylandAnswers(const platform::Environment& environment);
bool XAnswers(const platform::Environment& environment);

} // namespace dayvane::wallpaper::session
