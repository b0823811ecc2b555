#pragma once

#include "platform/date_reader.h"

#include <chrono>
#include <optional>

namespace dayvane::platform {

// The one place this program reads the time of day, so that a test can set it.
std::chrono::system_clock::time_point Now();

// The date of Now() in the local time zone.
CivilDate Today();

// Makes Now() read `time` from now on, and run on from there, for as long as it lives; for tests
// of what a process does at a time of day (the companion's --clock).
class ShiftedClock {
public:
    explicit ShiftedClock(std::chrono::system_clock::time_point startsAt);
    ~ShiftedClock();
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;

private:
    std::chrono::system_clock::duration before_;
};

// Whether a ShiftedClock moves Now() from the system's clock.
bool ClockShifted();

// Makes Now() read `time` for as long as it lives; for tests.
class FixedClock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point time);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    std::optional<std::chrono::system_clock::time_point> before_;
};

} // namespace dayvane::platform
