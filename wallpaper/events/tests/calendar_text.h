#pragma once

#include <string>

namespace dayvane::wallpaper::events::test {

// An iCalendar text of the given events, lines ended as the standard has them.
inline std::string Calendar(const std::string& events, const std::string& zones = "") {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Dayvane tests//EN\n" + zones +
                       events + "END:VCALENDAR\n";
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

inline std::string Event(const std::string& uid, const std::string& lines) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20270101T000000Z\n" + lines + "END:VEVENT\n";
}

} // namespace dayvane::wallpaper::events::test
