// What Qt 6.4's Wayland plugin gives only through its private interface: the Wayland objects
// behind a window and a screen, and a window with no role of Qt's own. Qt 6.5 has public
// interfaces for some of these; until then, this file alone knows Qt's insides.
#pragma once

struct wl_display;
struct wl_output;
struct wl_surface;
class QScreen;
class QWindow;

namespace dayvane::wallpaper::wayland {

// Has Qt give no role of its own (no xdg_toplevel) to a window with Qt::BypassWindowManagerHint,
// so that the role can be another's. Before the QGuiApplication is made.
void LeaveBypassingWindowsRoleless();

// Raise std::runtime_error where Qt is not the 6.4 this is built for, the application is not on
// Wayland, or Qt has no such object (yet): a window's surface exists once it is created (winId).
wl_display* QtDisplay();
wl_surface* QtSurface(QWindow& window);
wl_output* QtOutput(QScreen& screen);

} // namespace dayvane::wallpaper::wayland
