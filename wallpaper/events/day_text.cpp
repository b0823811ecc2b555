/*
 * Turns a day's events into HTML lines within a bound counted in UTF-8 characters before escaping,
 * so entities and line breaks take no room. Lines are added whole until one does not fit; that one
 * ends the text, with a count of the events left out.
 */
#include "wallpaper/events/day_text.h"

#include <algorithm>
#include <cstdio>

namespace dayvane::wallpaper::events {

namespace {

void AppendEscaped(std::string& html, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
}

bool StartsCharacter(char c) {
    // UTF-8 bytes after a character's first have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), StartsCharacter));
}

std::string LineOf(const DayEvent& event) {
    // A negative minute marks an event without a time.
    if (event.Minute < 0)
        return event.Summary;
    char time[16];
    // Minutes beyond a day wrap: 1500 gives 01:00.
    std::snprintf(time, sizeof time, "%02d:%02d ", event.Minute / 60 % 24, event.Minute % 60);
    return time + event.Summary;
}

} // namespace

std::string_view Leading(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // Stops at the first byte of the character after the last wanted one, whose trailing bytes
        // are thus kept.
        if (StartsCharacter(text[at]) && seen++ == count)
            break;
    }
    return text.substr(0, at);
}

std::string DayText(const std::vector<DayEvent>& day) {
    std::string html;
    std::size_t room = MaxDayCharacters;
    for (std::size_t shown = 0; shown < day.size(); ++shown) {
        const std::string line = LineOf(day[shown]);
        const std::size_t length = Characters(line);
        if (length <= room) {
            AppendEscaped(html, line);
            html += "<BR>";
            room -= length;
            continue;
        }
        if (shown == 0) {
            // One line longer than all the room: as much of it as fits, to a whole word.
            std::string_view cut = Leading(line, room - 1);
            // One character of the room was left for the ellipsis. The line is longer than the
            // room, so a byte follows the cut; a blank there means the last word is whole.
            const bool wordEnds = line[cut.size()] == ' ';
            if (const std::size_t blank = cut.find_last_of(' ');
                !wordEnds && blank != std::string_view::npos)
                cut = cut.substr(0, blank);
            AppendEscaped(html, cut);
            html += "\xE2\x80\xA6<BR>"; // …
            ++shown;
        }
        // With 5 events and 2 shown this says +3 more; a later, shorter event is not tried.
        if (shown < day.size())
            html += "+" + std::to_string(day.size() - shown) + " more<BR>";
        return html;
    }
    return html;
}

} // namespace dayvane::wallpaper::events
