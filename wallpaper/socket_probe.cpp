/*
 * Tells whether anything accepts connections on a local stream socket by making one connection and
 * closing it at once, without sending a byte.
 */
#include "wallpaper/socket_probe.h"

#include <cstddef>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::wallpaper {

bool LocalSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // With the 108 bytes of sun_path on Linux, a path may have 107 bytes and an abstract name 106,
    // after its leading zero.
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path + offset, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A path's length counts its terminating zero; an abstract name's does not.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answers;
}

} // namespace dayvane::wallpaper
