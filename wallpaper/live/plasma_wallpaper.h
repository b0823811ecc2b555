#pragma once

#include "platform/environment.h"
#include "wallpaper/render/page_scripts.h"

#include <filesystem>
#include <string>

namespace dayvane::wallpaper::live {

// Where the user's own wallpapers are: $XDG_DATA_HOME/plasma/wallpapers/ID, the id of
// desktops::PlasmaLiveWallpaper.
std::filesystem::path PlasmaWallpaperFolder(const platform::Environment& environment);

// Writes the wallpaper's package there (its metadata, its settings and its QML, and the page's
// finishing script from the companion's own), each file whole; files of ours left from before are
// replaced. Raises platform::FileError.
void InstallPlasmaWallpaper(const platform::Environment& environment);

// The address the wallpaper loads: the page drawn, with how to finish it and the time of the set,
// which makes each set's a new address even where the page's file is the same.
std::string PlasmaPageAddress(const std::string& drawn, const render::Finish& finish,
                              long long setAt);

} // namespace dayvane::wallpaper::live
