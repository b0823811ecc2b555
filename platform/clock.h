#pragma once

#include "platform/date_reader.h"

#include <chrono>
#include <optional>

namespace dayvane::platform {

// The one place this program reads the time of day, so that a test can set it.
std::chrono::system_clock::time_point Now();

// The date of Now() in the local time zone.
CivilDate Today();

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
