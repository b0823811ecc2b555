// A client of a test's own X server that looks at what the root and the windows on it show, as
// the other clients of a session would.
#pragma once

#include "wallpaper/x11/connection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dayvane::test {

class Onlooker {
public:
    explicit Onlooker(const std::string& display) : Link(xcb_connect(display.c_str(), nullptr)) {}
    ~Onlooker() { xcb_disconnect(Link); }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;

    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(Link)).data->root; }

    // XCB_NONE where the server does not answer.
    xcb_atom_t Atom(const std::string& name) const {
        const wallpaper::x11::Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
            Link, xcb_intern_atom(Link, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr)};
        return reply ? reply->atom : XCB_NONE;
    }

    // The 32-bit values of a window's property of that type; none where it has no such property.
    std::vector<std::uint32_t> Values(xcb_window_t window, const std::string& property,
                                      xcb_atom_t type) const {
        const wallpaper::x11::Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            Link, xcb_get_property(Link, 0, window, Atom(property), type, 0, 1024), nullptr)};
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The pixmap a property of the root names (as setters name their picture for terminals and
    // bars), or XCB_NONE.
    xcb_pixmap_t RootPixmap(const std::string& property) const {
        const std::vector<std::uint32_t> named = Values(Root(), property, XCB_ATOM_PIXMAP);
        return named.size() == 1 ? named.front() : XCB_NONE;
    }

    xcb_connection_t* Link;
};

} // namespace dayvane::test
