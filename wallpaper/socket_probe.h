#pragma once

#include <string>

namespace dayvane::wallpaper {

// Whether a local socket at `path` takes a connection; `abstract` for a name in the abstract
// namespace. Cheap enough to ask before every run.
bool LocalSocketAnswers(const std::string& path, bool abstract = false);

} // namespace dayvane::wallpaper
