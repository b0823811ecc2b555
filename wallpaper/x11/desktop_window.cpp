#include "wallpaper/x11/desktop_window.h"

#include "wallpaper/x11/connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dayvane::wallpaper::x11 {

namespace {

void SetAtoms(xcb_connection_t* link, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              const std::vector<std::uint32_t>& values) {
    xcb_change_property(link, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

// A window that never takes the focus has no input hint and no WM_TAKE_FOCUS (ICCCM's "no input"
// model). Qt offers WM_TAKE_FOCUS on every window, which with no input hint makes the window
// "globally active": one that the window manager asks to take the focus on a click.
void RefuseFocusOffers(xcb_connection_t* link, xcb_window_t window) {
    const xcb_atom_t protocols = Atom(link, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = Atom(link, "WM_TAKE_FOCUS");
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        link, xcb_get_property(link, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr)};
    if (!reply || reply->format != 32)
        return;
    const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<std::uint32_t> kept;
    std::copy_if(offered, offered + xcb_get_property_value_length(reply.get()) / 4,
                 std::back_inserter(kept),
                 [takeFocus](xcb_atom_t atom) { return atom != takeFocus; });
    SetAtoms(link, window, protocols, XCB_ATOM_ATOM, kept);
}

} // namespace

void MakeDesktopWindow(QWidget& window, const QRect& geometry) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        throw std::runtime_error("The desktop window is for X, and this session is not on X.");

    // Qt writes the window's type and states from these flags when it creates the window, and
    // again whenever they change, which would take the desktop type off: they are set once, here.
    // A frameless hint would add KDE's override type, which takes the window out of the window
    // manager's hands.
    window.setWindowFlags(Qt::Window | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setGeometry(geometry);

    // The window manager reads these once, when the window is mapped: the native window must
    // exist, and not be shown yet.
    const auto native = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* link = x11->connection();
    SetAtoms(link, native, Atom(link, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
             {Atom(link, "_NET_WM_WINDOW_TYPE_DESKTOP")});
    // Every workspace.
    SetAtoms(link, native, Atom(link, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {0xFFFFFFFF});
    // Qt adds its own states to these when it shows the window, and keeps ours.
    SetAtoms(link, native, Atom(link, "_NET_WM_STATE"), XCB_ATOM_ATOM,
             {Atom(link, "_NET_WM_STATE_BELOW"), Atom(link, "_NET_WM_STATE_SKIP_TASKBAR"),
              Atom(link, "_NET_WM_STATE_SKIP_PAGER")});
    RefuseFocusOffers(link, native);
    xcb_flush(link);
}

} // namespace dayvane::wallpaper::x11
