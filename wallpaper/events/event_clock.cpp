#include "wallpaper/events/event_clock.h"

#include "wallpaper/events/recurrence_days.h"

#include <libical/ical.h>

#include <algorithm>

namespace dayvane::wallpaper::events {

namespace {

icaltimezone* Writable(const icaltimezone* zone) {
    // libical's zones cache what they expand, so its readers take them as writable.
    return const_cast<icaltimezone*>(zone);
}

// The offset from UTC libical reads a wall-clock time with: of a time the clock shows twice or
// skips, it takes the one after the change.
Moment OffsetAtWall(Moment wall, const icaltimezone* zone) {
    icaltimetype time = TimeAtWall(wall, false);
    return icaltimezone_get_utc_offset(Writable(zone), &time, nullptr);
}

} // namespace

Moment WallOf(const icaltimetype& time) {
    return WallSecondsOf(time.year, time.month, time.day, time.is_date ? 0 : time.hour,
                         time.is_date ? 0 : time.minute, time.is_date ? 0 : time.second);
}

icaltimetype TimeAtWall(Moment wall, bool isDate) {
    const DayNumber day = DayOfWall(wall);
    const CivilDay date = CivilDayOf(day);
    icaltimetype time = icaltime_null_time();
    time.year = date.Year;
    time.month = date.Month;
    time.day = date.Day;
    time.is_date = isDate ? 1 : 0;
    if (!isDate) {
        const Moment within = wall - day * Day;
        time.hour = static_cast<int>(within / 3600);
        time.minute = static_cast<int>(within / 60 % 60);
        time.second = static_cast<int>(within % 60);
    }
    return time;
}

Moment WallInZone(Moment moment, const icaltimezone* zone) {
    if (zone == nullptr)
        return moment;
    icaltimetype utc = TimeAtWall(moment, false);
    return moment + icaltimezone_get_utc_offset_of_utc_time(Writable(zone), &utc, nullptr);
}

Moment MomentInZone(Moment wall, const icaltimezone* zone) {
    if (zone == nullptr)
        return wall;
    const Moment offset = OffsetAtWall(wall, zone);
    // The offsets in force a day either side: a time near a change may be read with either.
    const Moment before = OffsetAtWall(wall - Day, zone), after = OffsetAtWall(wall + Day, zone);
    if (before == offset && after == offset)
        return wall - offset;
    Moment readings[] = {wall - before, wall - offset, wall - after};
    std::sort(std::begin(readings), std::end(readings));
    for (const Moment reading : readings) {
        if (WallInZone(reading, zone) == wall)
            return reading;
    }
    return wall - before;
}

Moment WallOn(const EventClock& clock, Moment moment) {
    return clock.Of == EventClock::Kind::Zoned ? WallInZone(moment, clock.Zone) : moment;
}

Moment MomentOn(const EventClock& clock, Moment wall) {
    return clock.Of == EventClock::Kind::Zoned ? MomentInZone(wall, clock.Zone) : wall;
}

Moment MomentIn(const icaltimetype& time, const icaltimezone* frame) {
    if (time.is_date || icaltime_is_utc(time))
        return WallOf(time);
    const icaltimezone* zone = time.zone != nullptr ? time.zone : frame;
    return zone != nullptr ? MomentInZone(WallOf(time), zone) : WallOf(time);
}

} // namespace dayvane::wallpaper::events
