#include "wallpaper/x11/desktop_window.h"

#include "wallpaper/x11/connection.h"

#include <QGuiApplication>
#include <QPoint>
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

void PassClickToRoot(std::uint8_t button, std::uint16_t modifiers, const QPoint& where) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* link = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(link)).data->root;
    // The press began an implicit grab of the pointer for this client: the manager could not
    // take it for its menu.
    xcb_ungrab_pointer(link, XCB_CURRENT_TIME);
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = button;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = root;
        event.child = XCB_NONE;
        event.root_x = static_cast<std::int16_t>(where.x());
        event.root_y = static_cast<std::int16_t>(where.y());
        event.event_x = event.root_x;
        event.event_y = event.root_y;
        // The button itself is down in the state of its release.
        event.state =
            type == XCB_BUTTON_RELEASE && button >= 1 && button <= 5
                ? static_cast<std::uint16_t>(modifiers | (XCB_BUTTON_MASK_1 << (button - 1)))
                : modifiers;
        event.same_screen = 1;
        xcb_send_event(link, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(link);
}

} // namespace dayvane::wallpaper::x11
