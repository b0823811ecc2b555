#pragma once

#include <ctime>

struct icaltimetype;
struct _icaltimezone;

// How an event tells its times, and the moments they name: reckoned here for any year (libical
// reads no time before 1902 as seconds) and as the standard reads a zone's wall clock.
namespace dayvane::wallpaper::events {

// An instant as a count of seconds: UTC for a time in UTC or in a zone, and the wall clock read
// as UTC for a floating time or a date.
using Moment = time_t;
constexpr Moment Day = 24 * 60 * 60;

struct EventClock {
    // Dates stand as they are; a floating time is the wall clock's wherever one is; a zoned one
    // is an instant (in UTC where Zone is nullptr).
    enum class Kind { Date, Floating, Zoned };
    Kind Of = Kind::Zoned;
    const _icaltimezone* Zone = nullptr;
    // DTSTART's time of day on its own clock, in seconds: what a date given to a series of times
    // (an RDATE) takes.
    Moment TimeOfDay = 0;
};

// A time's fields (its wall clock, whatever its zone) as seconds, and fields from seconds.
Moment WallOf(const icaltimetype& time);
icaltimetype TimeAtWall(Moment wall, bool isDate);

// The moment a wall-clock time names in `zone` (UTC where nullptr): of a time the clock shows
// twice, as it goes back, the first; of one it skips, as it goes forward, the time read with the
// offset before the change (RFC 5545 3.3.5).
Moment MomentInZone(Moment wall, const _icaltimezone* zone);
// The wall clock of `zone` at `moment`.
Moment WallInZone(Moment moment, const _icaltimezone* zone);

// The wall clock of an event's clock at `moment`, and the moment of its wall-clock time.
Moment WallOn(const EventClock& clock, Moment moment);
Moment MomentOn(const EventClock& clock, Moment wall);

// The moment a time names: in its own zone where it has one, else in `frame` (the zone of the
// event it belongs to) where it floats and the event does not.
Moment MomentIn(const icaltimetype& time, const _icaltimezone* frame);

} // namespace dayvane::wallpaper::events
