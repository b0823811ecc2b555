#pragma once

#include <ctime>
#include <map>

struct icalcomponent_impl;
struct icalproperty_impl;
struct icaltimetype;
struct _icaltimezone;

// When one event happens: DTSTART, its recurrence rules' instances, its RDATEs (of any form)
// less its EXDATEs, each once; found from the window asked for, never walked instant by instant
// from a start years back.
namespace dayvane::wallpaper::events {

class TimeZones;

// An instant as a count of seconds: UTC for a time in UTC or in a zone, and the wall clock read
// as UTC for a floating time or a date.
using Moment = time_t;

struct Occurrences {
    enum class Kind { Date, Floating, Zoned };
    Kind Of = Kind::Zoned;
    bool Readable = false;             // DTSTART could be read; nothing else is then
    bool RecurrenceUnreadable = false; // a rule or date could not be read: DTSTART alone is given
    bool TooLong = false; // a rule takes more steps than any real one to reach the window
    bool Crowded = false; // a rule gives more than MaxEventsPerDay a day: the rest are left out
    Moment Start = 0;
    Moment Length = 0;
    // Each start in the window, with its own length (an RDATE period has one).
    std::map<Moment, Moment> Starts;
};

// The event's occurrences that start in [from, to).
Occurrences OccurrencesOf(icalcomponent_impl* event, TimeZones& zones, Moment from, Moment to);

// The zone an event's times are given in: its DTSTART's; nullptr for UTC, floating times and
// dates.
const _icaltimezone* FrameOf(icalcomponent_impl* event, TimeZones& zones);

// A time read from `property` (RECURRENCE-ID, EXDATE, ...) as a Moment: its TZID looked up in
// `zones`, and a floating time taken in the `frame` of the event it belongs to, where it has one.
Moment MomentOf(icalproperty_impl* property, const icaltimetype& time, TimeZones& zones,
                const _icaltimezone* frame);

// The length of an event: DTEND less DTSTART, or DURATION; a day for a date without either.
Moment LengthOf(icalcomponent_impl* event, TimeZones& zones);

} // namespace dayvane::wallpaper::events
