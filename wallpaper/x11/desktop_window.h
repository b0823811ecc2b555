// A window that is the desktop itself on an X window manager that follows EWMH (openbox, xfwm4,
// fluxbox, i3...): the live page in place of a picture.
#pragma once

class QRect;
class QWidget;

namespace dayvane::wallpaper::x11 {

// Makes `window`, before it is first shown, the desktop's window over `geometry` (a screen's, in
// Qt's pixels): the window manager keeps it beneath every other window, on every workspace, out of
// taskbars and pagers, and never gives it the focus. Where the screen's geometry changes, the
// caller gives the window the new one.
// Raises std::runtime_error where the application is not on X.
void MakeDesktopWindow(QWidget& window, const QRect& geometry);

} // namespace dayvane::wallpaper::x11
