#include "calendar/day_messages.h"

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
}

} // namespace dayvane::calendar
