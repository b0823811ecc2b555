#pragma once

#include <functional>

namespace dayvane::wallpaper {

// Runs the event loop until `done` holds or the time is up, and says whether it holds: the
// engine and the desktop answer through events, and the program has nothing else to do.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace dayvane::wallpaper
