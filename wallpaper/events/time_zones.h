#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct _icaltimezone;

// The time zones one calendar's times name (TZID): those the calendar describes itself
// (VTIMEZONE), else the system's of that name. A globally unique identifier that ends in a zone's
// name (/mozilla.org/20050126_1/America/New_York) names that zone.
namespace dayvane::wallpaper::events {

class TimeZones {
public:
    explicit TimeZones(const std::map<std::string, std::string>& described);
    ~TimeZones();
    TimeZones(const TimeZones&) = delete;
    TimeZones& operator=(const TimeZones&) = delete;

    // The zone, or nullptr where neither the calendar nor the system knows it; such names are
    // kept for the calendar's problems.
    _icaltimezone* Find(const std::string& tzid);
    const std::set<std::string>& Unknown() const { return unknown_; }

private:
    _icaltimezone* Described(const std::string& tzid);

    const std::map<std::string, std::string>& described_;
    std::map<std::string, _icaltimezone*> found_;
    std::vector<_icaltimezone*> owned_;
    std::set<std::string> unknown_;
};

} // namespace dayvane::wallpaper::events
