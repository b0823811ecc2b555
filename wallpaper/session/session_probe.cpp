#include "wallpaper/session/session_probe.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::wallpaper::session {

bool LocalSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path + offset, path.size());
    // Without waiting: a listener too busy to take the connection now (its queue full) is there
    // all the same, and must not hold the caller up.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A path's length counts its terminating zero; an abstract name's does not.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return answers;
}

bool WaylandAnswers(const platform::Environment& environment) {
    const std::string display = environment.Variable("WAYLAND_DISPLAY").value_or("");
    if (display.empty())
        return false;
    if (display.starts_with('/'))
        return LocalSocketAnswers(display);
    const std::string runtime = environment.Variable("XDG_RUNTIME_DIR").value_or("");
    return !runtime.empty() && LocalSocketAnswers(runtime + "/" + display);
}

// A local X display, ":0" or "unix:0.0", by its socket; one on another host is taken as it is.
bool XAnswers(const platform::Environment& environment) {
    const std::string display = environment.Variable("DISPLAY").value_or("");
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return LocalSocketAnswers(socket, true) || LocalSocketAnswers(socket);
}

} // namespace dayvane::wallpaper::session
