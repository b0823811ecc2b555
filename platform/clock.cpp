/*
 * Gives the program's time from the system clock, moved by an offset or replaced by a pinned time,
 * which wins over the offset. Both overrides are process-wide variables that scoped objects set
 * and put back when destroyed, so nested ones must end in reverse order.
 */
#include "platform/clock.h"

#include <ctime>

namespace dayvane::platform {

namespace {

// Set by a test alone, before the threads that read it start.
std::optional<std::chrono::system_clock::time_point> fixed;
std::chrono::system_clock::duration shift{};

} // namespace

std::chrono::system_clock::time_point Now() {
    return fixed.value_or(std::chrono::system_clock::now() + shift);
}

ShiftedClock::ShiftedClock(std::chrono::system_clock::time_point startsAt) : before_(shift) {
    // Measured against the system clock, not Now(), so a nested shift replaces the outer one
    // instead of adding to it.
    shift = startsAt - std::chrono::system_clock::now();
}

ShiftedClock::~ShiftedClock() {
    shift = before_;
}

bool ClockShifted() {
    return shift != std::chrono::system_clock::duration{};
}

CivilDate Today() {
    const std::time_t now = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

FixedClock::FixedClock(std::chrono::system_clock::time_point time) : before_(fixed) {
    fixed = time;
}

FixedClock::~FixedClock() {
    fixed = before_;
}

} // namespace dayvane::platform
