#pragma once

#include "wallpaper/screens/screen.h"

#include <QSize>

#include <vector>

namespace dayvane::wallpaper::session {

// The session's screens as Qt sees them now, the primary first: each one's name, its place and
// size in the layout, and its device pixel ratio, portrait ones included. Raises
// std::runtime_error where there is none, or one the engine must not be asked to draw.
std::vector<screens::Screen> SessionScreens();

// The primary screen's device pixel ratio; 1 where there is no screen.
double PrimaryScale();

// One screen of `size` CSS pixels at the primary screen's scale, standing for every screen.
// Raises std::runtime_error, as SessionScreens does.
screens::Screen EveryScreenAt(QSize size);

} // namespace dayvane::wallpaper::session
