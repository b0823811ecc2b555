/*
 * Lists the desktop families in their order of search and gives their rows two text helpers, for
 * writing file URIs and for finding a key in a probe's output.
 */
#include "wallpaper/desktops/family.h"

#include <cstdio>
#include <sstream>

namespace dayvane::wallpaper::desktops {

const std::vector<const Family*>& All() {
    static const std::vector<const Family*> all = {&Gnome, &Cinnamon, &Mate,  &Plasma, &Xfce,
                                                   &Sway,  &Lxqt,     &XRoot, &Portal};
    return all;
}

std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const char c : path) {
        // Where char is signed, a byte such as C3 would otherwise print as FFFFFFC3 and be cut
        // short; é becomes %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The whole line must match: picture-uri-dark does not count as picture-uri.
        if (line == wanted)
            return true;
    }
    return false;
}

} // namespace dayvane::wallpaper::desktops
