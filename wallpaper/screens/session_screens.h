#pragma once

#include "wallpaper/screens/screen.h"

#include <QSize>

#include <vector>

namespace dayvane::wallpaper {

// The session's screens as Qt sees them now, the primary first: each one's name, its place and
// size in the layout, and its device pixel ratio, portrait ones included. Raises
// std::runtime_error where there is none, or one the engine must not be asked to draw.
std::vector<Screen> SessionScreens();

// One screen of `size` CSS pixels at the primary screen's scale, standing for every screen.
// Raises std::runtime_error, as SessionScreens does.
Screen EveryScreenAt(QSize size);

// What an image spanned across the screens covers: the smallest area that holds them all, at the
// largest of their scales, so that no screen's part is blown up.
Screen SpanOf(const std::vector<Screen>& screens);

// Raises std::runtime_error where the screens cannot be drawn: one is too large or too small,
// or, where `spanned`, each at the span's scale or the span itself would be.
void CheckDrawable(const std::vector<Screen>& screens, bool spanned);

} // namespace dayvane::wallpaper
