/*
 * Turns a month into a run of counted fields and back. Numbers travel as decimal text, and the two
 * counts in front tell the reader how many events and problems to take. Reading consumes the view
 * from its front, so whatever follows the month stays there for the caller.
 */
#include "wallpaper/events/month_events_text.h"

#include <charconv>

namespace dayvane::wallpaper::events {

namespace {

// The whole text must be one number: "12x" and an empty field fail, while "-1", the minute of a
// whole-day event, passes.
bool Number(const std::string& text, int& number) {
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && at == text.data() + text.size();
}

} // namespace

void AppendField(std::string& text, std::string_view value) {
    text.append(std::to_string(value.size())).append("\n").append(value).append("\n");
}

bool TakeField(std::string_view& text, std::string& value) {
    const std::size_t end = text.find('\n');
    std::size_t length = 0;
    if (end == std::string_view::npos)
        return false;
    const auto [at, error] = std::from_chars(text.data(), text.data() + end, length);
    // The length is compared with what is left, not added first, so a huge one cannot overflow the
    // sum. For "5\nLunch\n", `end` is 1 and 6 bytes remain: 5 for the value, 1 for the closing
    // line break.
    if (error != std::errc() || at != text.data() + end || length > text.size() - end - 1 ||
        text.size() - end - 1 - length < 1 || text[end + 1 + length] != '\n')
        return false;
    value = text.substr(end + 1, length);
    text.remove_prefix(end + 1 + length + 1);
    return true;
}

void AppendMonthEvents(std::string& text, const MonthEvents& events) {
    std::size_t count = 0;
    for (const auto& day : events.Days)
        count += day.size();
    AppendField(text, std::to_string(count));
    AppendField(text, std::to_string(events.Problems.size()));
    for (std::size_t day = 1; day < events.Days.size(); ++day) {
        for (const DayEvent& event : events.Days[day]) {
            AppendField(text, std::to_string(day));
            AppendField(text, std::to_string(event.Minute));
            AppendField(text, event.Summary);
        }
    }
    for (const std::string& problem : events.Problems)
        AppendField(text, problem);
}

// Appends as it reads: after a false, `events` may already hold the entries before the damage, and
// `text` may have lost their fields.
bool TakeMonthEvents(std::string_view& text, MonthEvents& events) {
    std::string count, problems, day, minute, summary;
    int taken = 0, said = 0;
    if (!TakeField(text, count) || !TakeField(text, problems) || !Number(count, taken) ||
        !Number(problems, said) || taken < 0 || said < 0)
        return false;
    for (int n = 0; n < taken; ++n) {
        int at = 0, start = 0;
        if (!TakeField(text, day) || !TakeField(text, minute) || !TakeField(text, summary) ||
            !Number(day, at) || !Number(minute, start) || at < 1 || at > 31)
            return false;
        events.Days[static_cast<std::size_t>(at)].push_back({start, summary});
    }
    for (int n = 0; n < said; ++n) {
        if (!TakeField(text, summary))
            return false;
        events.Problems.push_back(summary);
    }
    return true;
}

} // namespace dayvane::wallpaper::events
