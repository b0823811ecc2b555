#include "wallpaper/events/time_zones.h"

#include <libical/ical.h>

namespace dayvane::wallpaper::events {

TimeZones::TimeZones(const std::map<std::string, std::string>& described) : described_(described) {}

TimeZones::~TimeZones() {
    for (icaltimezone* zone : owned_)
        icaltimezone_free(zone, 1);
}

icaltimezone* TimeZones::Described(const std::string& tzid) {
    const auto text = described_.find(tzid);
    if (text == described_.end())
        return nullptr;
    icalcomponent* component = icalparser_parse_string(text->second.c_str());
    if (component == nullptr)
        return nullptr;
    if (icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT) {
        icalcomponent_free(component);
        return nullptr;
    }
    icaltimezone* zone = icaltimezone_new();
    if (icaltimezone_set_component(zone, component) == 0) {
        icalcomponent_free(component);
        icaltimezone_free(zone, 1);
        return nullptr;
    }
    owned_.push_back(zone);
    return zone;
}

icaltimezone* TimeZones::Find(const std::string& tzid) {
    if (const auto known = found_.find(tzid); known != found_.end())
        return known->second;
    icaltimezone* zone = Described(tzid);
    if (zone == nullptr)
        zone = icaltimezone_get_builtin_timezone(tzid.c_str());
    // A prefixed identifier: the longest tail that names a zone.
    if (zone == nullptr && tzid.starts_with('/')) {
        for (std::size_t slash = 0; zone == nullptr && slash != std::string::npos;
             slash = tzid.find('/', slash + 1))
            zone = icaltimezone_get_builtin_timezone(tzid.c_str() + slash + 1);
    }
    if (zone == nullptr)
        unknown_.insert(tzid);
    found_[tzid] = zone;
    return zone;
}

} // namespace dayvane::wallpaper::events
