// A window that is the desktop itself on an X window manager that follows EWMH (openbox, xfwm4,
// fluxbox, i3...): the live page in place of a picture.
#pragma once

#include <cstdint>

class QPoint;
class QRect;
class QWidget;

namespace dayvane::wallpaper::x11 {

// Makes `window`, before it is first shown, the desktop's window over `geometry` (a screen's, in
// Qt's pixels): the window manager keeps it beneath every other window, on every workspace, out of
// taskbars and pagers, and never gives it the focus. Where the screen's geometry changes, the
// caller gives the window the new one.
// Raises std::runtime_error where the application is not on X.
void MakeDesktopWindow(QWidget& window, const QRect& geometry);

// Hands a click of `button` (1 left, 2 middle, 3 right, 4 and 5 a scroll up and down) with the
// keyboard's `modifiers` (X's mask) at `where` (the root's pixels) to the window manager, as a
// click on the root window, which it would have had without the desktop's window: its menus and
// its scroll to another workspace. The click is let go of first, so that the manager may take
// the pointer. Nothing where the application is not on X.
void PassClickToRoot(std::uint8_t button, std::uint16_t modifiers, const QPoint& where);

} // namespace dayvane::wallpaper::x11
