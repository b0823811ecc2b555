/*
 * Stores the day texts in a zero-based array behind a range check on the day number, and records
 * during appending whether a byte outside ASCII came in.
 */
#include "calendar/day_messages.h"

#include <algorithm>
#include <stdexcept>

namespace dayvane::calendar {

namespace {

std::size_t SlotOf(int day) {
    if (!DayMessages::IsDayNumber(day))
        throw std::out_of_range("day " + std::to_string(day) + " has no message slot");
    return static_cast<std::size_t>(day - DayMessages::FirstDay);
}

} // namespace

const std::string& DayMessages::Text(int day) const {
    return texts_[SlotOf(day)];
}

void DayMessages::Append(int day, std::string_view text) {
    texts_[SlotOf(day)].append(text);
    // Once true it stays true, which matches texts that never shrink.
    hasNonAscii_ = hasNonAscii_ || !IsAscii(text);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace dayvane::calendar
