// A connection of our own to an X display, and the few requests every part of this folder makes.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace dayvane::wallpaper::x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// xcb's replies and errors are the caller's to free.
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

class Connection {
public:
    // `display` names the X display; empty for $DISPLAY. Raises std::runtime_error, with a
    // sentence to show the user, where it cannot be reached.
    explicit Connection(const std::string& display);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* operator*() const { return Link; }
    const xcb_screen_t& Screen() const;

private:
    xcb_connection_t* Link = nullptr;
};

// The atom of `name`. Raises std::runtime_error where the server does not answer.
xcb_atom_t Atom(xcb_connection_t* link, const std::string& name);

} // namespace dayvane::wallpaper::x11
