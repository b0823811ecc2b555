#include "wallpaper/x11/window_manager.h"

#include "wallpaper/x11/connection.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace dayvane::wallpaper::x11 {

namespace {

// The values of a 32-bit property, at most `most` of them; none where it is not set.
std::vector<std::uint32_t> Values(xcb_connection_t* link, xcb_window_t window, xcb_atom_t property,
                                  xcb_atom_t type, std::uint32_t most) {
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        link, xcb_get_property(link, 0, window, property, type, 0, most), nullptr)};
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::string Text(xcb_connection_t* link, xcb_window_t window, xcb_atom_t property,
                 xcb_atom_t type) {
    // Names are short; a longer one is cut.
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        link, xcb_get_property(link, 0, window, property, type, 0, 256), nullptr)};
    if (!reply || reply->type != type || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// The manager names its check window on the root, and the window names itself: a name left on
// the root by a manager that has gone names a window that no longer does.
std::optional<xcb_window_t> CheckWindow(xcb_connection_t* link, xcb_window_t root) {
    const xcb_atom_t check = Atom(link, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> named = Values(link, root, check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1)
        return std::nullopt;
    const std::vector<std::uint32_t> itself = Values(link, named[0], check, XCB_ATOM_WINDOW, 1);
    if (itself.size() != 1 || itself[0] != named[0])
        return std::nullopt;
    return named[0];
}

} // namespace

DisplayDesktop ReadDisplayDesktop(const std::string& display) {
    const Connection link(display);
    const xcb_window_t root = link.Screen().root;
    DisplayDesktop desktop;
    const std::optional<xcb_window_t> check = CheckWindow(*link, root);
    if (!check)
        return desktop;
    desktop.WindowManager =
        Text(*link, *check, Atom(*link, "_NET_WM_NAME"), Atom(*link, "UTF8_STRING"));
    if (desktop.WindowManager.empty())
        desktop.WindowManager = Text(*link, *check, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);

    const xcb_atom_t type = Atom(*link, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopType = Atom(*link, "_NET_WM_WINDOW_TYPE_DESKTOP");
    // A session has some hundreds of windows at most.
    for (const std::uint32_t window :
         Values(*link, root, Atom(*link, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096)) {
        const std::vector<std::uint32_t> types = Values(*link, window, type, XCB_ATOM_ATOM, 16);
        if (std::find(types.begin(), types.end(), desktopType) == types.end())
            continue;
        // WM_CLASS is the instance and the class, each ending in a null.
        const std::string names = Text(*link, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (QByteArray::fromStdString(names).toLower().contains("dayvane"))
            continue;
        const std::size_t instanceEnd = names.find('\0');
        std::string className =
            instanceEnd == std::string::npos ? names : names.substr(instanceEnd + 1);
        while (!className.empty() && className.back() == '\0')
            className.pop_back();
        desktop.OtherDesktop = className.empty() ? "another program" : className;
        break;
    }
    return desktop;
}

} // namespace dayvane::wallpaper::x11
