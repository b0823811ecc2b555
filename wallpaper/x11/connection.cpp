/*
 * Opens an X connection that lives as long as its object, and turns names into atoms, waiting for
 * the server's answer at each call.
 */
#include "wallpaper/x11/connection.h"

#include "platform/environment.h"

#include <stdexcept>

namespace dayvane::wallpaper::x11 {

Connection::Connection(const std::string& display) {
    const char* asked = display.empty() ? nullptr : display.c_str();
    Link = xcb_connect(asked, nullptr);
    if (xcb_connection_has_error(Link) == 0)
        return;
    // xcb returns an object even for a failed connection, and no destructor runs after a
    // constructor throws, so it is freed here.
    xcb_disconnect(Link);
    const std::string name = asked ? display : platform::ProcessVariable("DISPLAY").value_or("");
    throw std::runtime_error(name.empty() ? "No X display is set (DISPLAY is empty)."
                                          : "Cannot reach the X display \"" + name + "\".");
}

Connection::~Connection() {
    xcb_disconnect(Link);
}

// The first screen, even for a display such as ":0.1"; the reference is valid only while the
// connection lives.
const xcb_screen_t& Connection::Screen() const {
    return *xcb_setup_roots_iterator(xcb_get_setup(Link)).data;
}

xcb_atom_t Atom(xcb_connection_t* link, const std::string& name) {
    // The 0 makes the server create a name it does not know yet.
    const Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        link, xcb_intern_atom(link, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr)};
    if (!reply)
        throw std::runtime_error("The X server did not answer for the name " + name + ".");
    return reply->atom;
}

} // namespace dayvane::wallpaper::x11
