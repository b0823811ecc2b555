#pragma once

#include "testing/environment_guard.h"

#include <ctime>
#include <optional>

namespace dayvane::test {

// The local time zone, set for one test and put back after it.
class LocalZone {
public:
    explicit LocalZone(const char* zone) {
        guard_.emplace();
        guard_->Set("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        guard_.reset();
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<EnvironmentGuard> guard_;
};

} // namespace dayvane::test
