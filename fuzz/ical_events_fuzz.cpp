// The iCalendar reading path on any text: it never crashes nor hangs, and whatever a calendar
// holds, a day's text carries no markup of its own and stays within its bound.
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using dayvane::wallpaper::events::MaxDayCharacters;

// The text with each "<BR>" taken out; what is left may hold no "<" at all.
std::string WithoutBreaks(std::string text) {
    for (std::size_t at; (at = text.find("<BR>")) != std::string::npos;)
        text.erase(at, 4);
    return text;
}

std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    dayvane::wallpaper::events::MonthEvents events;
    dayvane::wallpaper::events::AddMonthEvents(text, "fuzz.ics", 2027, 3, events);
    for (const auto& day : events.Days) {
        const std::string html = WithoutBreaks(dayvane::wallpaper::events::DayText(day));
        if (html.find_first_of("<>\"'") != std::string::npos)
            std::abort(); // calendar text reached the page as markup
        // Escaped characters count once each; every entity is at most six bytes.
        if (Characters(html) > MaxDayCharacters * 6)
            std::abort();
    }
    return 0;
}
