/*
 * Turns the zone name of a calendar time into a libical zone, working each name out once. Find
 * tries the text the calendar gives for the name, through Described, then libical's built-in
 * zones, then the tails of a prefixed name. Zones made from the calendar's text belong to this
 * object and go with it; the built-in ones are libical's and are not freed here. The map of texts
 * is held by reference, so it must outlive the object.
 */
#include "wallpaper/events/time_zones.h"

#include "wallpaper/events/event_clock.h"
#include "wallpaper/events/recurrence_days.h"

#include <libical/ical.h>

#include <vector>

namespace dayvane::wallpaper::events {

namespace {

// Takes out each observance's RRULE that no day can meet (as the last Sunday of February that
// falls on the 30th): it changes nothing after the observance's DTSTART, and libical, expanding
// the zone, searches the centuries for each such rule's next day.
void DropRulesThatNeverOccur(icalcomponent* zone) {
    for (icalcomponent* observance = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
         observance != nullptr;
         observance = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        icalproperty* dtstart = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
        if (dtstart == nullptr)
            continue;
        const DayNumber start = DayOfWall(WallOf(icalproperty_get_dtstart(dtstart)));
        // Gathered first and removed afterwards: libical keeps the walk's position in the
        // observance itself, so a removal in mid-walk could skip a rule.
        std::vector<icalproperty*> never;
        for (icalproperty* rule = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY);
             rule != nullptr;
             rule = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
            if (NoDayEver(icalproperty_get_rrule(rule), start))
                never.push_back(rule);
        }
        for (icalproperty* rule : never) {
            icalcomponent_remove_property(observance, rule);
            icalproperty_free(rule);
        }
    }
}

} // namespace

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
    DropRulesThatNeverOccur(component);
    icaltimezone* zone = icaltimezone_new();
    // On success the zone owns the component and frees it; on 0 it has not taken it, so both are
    // freed here.
    if (icaltimezone_set_component(zone, component) == 0) {
        icalcomponent_free(component);
        icaltimezone_free(zone, 1);
        return nullptr;
    }
    owned_.push_back(zone);
    return zone;
}

icaltimezone* TimeZones::Find(const std::string& tzid) {
    // A name that proved unknown is kept as nullptr, so it too is answered here.
    if (const auto known = found_.find(tzid); known != found_.end())
        return known->second;
    icaltimezone* zone = Described(tzid);
    if (zone == nullptr)
        zone = icaltimezone_get_builtin_timezone(tzid.c_str());
    // A prefixed identifier: the longest tail that names a zone.
    if (zone == nullptr && tzid.starts_with('/')) {
        // For /a/b/America/New_York this tries a/b/America/New_York, b/America/New_York, then
        // America/New_York, before New_York alone.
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
