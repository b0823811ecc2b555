#pragma once

#include "wallpaper/events/event_clock.h"

#include <map>
#include <set>
#include <vector>

struct icalcomponent_impl;
struct icalproperty_impl;
struct icaltimetype;

// When one event happens: DTSTART, its recurrence rules' instances, its RDATEs (of any form)
// less its EXDATEs, each once; found from the window asked for, never walked instant by instant
// from a start years back.
namespace dayvane::wallpaper::events {

class TimeZones;

struct Occurrences {
    using Kind = EventClock::Kind;
    EventClock Clock;
    bool Readable = false;             // DTSTART could be read; nothing else is then
    bool RecurrenceUnreadable = false; // a rule or date could not be read: DTSTART alone is given
    bool TooLong = false; // a rule takes more steps than any real one to reach the window
    // Where a rule gives more than MaxEventsPerDay a day, the start after which the rest of that
    // day is left out.
    std::vector<Moment> Crowded;
    Moment Start = 0;
    Moment Length = 0;
    // Each start in the window, with its own length: an RDATE period has one, and a DURATION of
    // days or weeks keeps its wall-clock times across a change of the clocks.
    std::map<Moment, Moment> Starts;
};

// Whether an event's RRULEs and RDATEs are followed, or its DTSTART alone stands: an instance
// changed by a RECURRENCE-ID is that one instance, whatever rule it carries.
enum class Repeats { Followed, Ignored };

// The event's occurrences that start in [from, to).
Occurrences OccurrencesOf(icalcomponent_impl* event, TimeZones& zones, Moment from, Moment to,
                          Repeats repeats = Repeats::Followed);

// The clock an event's times are told on: its DTSTART's.
EventClock ClockOf(icalcomponent_impl* event, TimeZones& zones);

// The instance of a series a time names (a RECURRENCE-ID, an EXDATE): by its start, or by its
// date, where a date is given to a series of times.
struct InstanceName {
    Moment At = 0;          // the start; the date's midnight on the series' clock for a date
    bool WholeDate = false; // every instance of that date
};

// What `time`, read from `property` of an event of the series told on `series`, names: a time
// given to a series of dates names its date as written; a floating time a time in the series'
// zone.
InstanceName NameOf(icalproperty_impl* property, const icaltimetype& time, TimeZones& zones,
                    const EventClock& series);

// Where the instance a name gives starts: a date at DTSTART's time of day.
Moment StartNamed(const InstanceName& name, const EventClock& series);

// Instances named one by one, as the EXDATEs or the changed instances of a series.
class InstanceNames {
public:
    void Add(const InstanceName& name);
    // Whether the instance of a series told on `series` that starts `at` is among them.
    bool Name(Moment at, const EventClock& series) const;
    bool Empty() const { return starts_.empty() && dates_.empty(); }

private:
    std::set<Moment> starts_;
    std::set<Moment> dates_;
};

// The longest an event lasts: DTEND less DTSTART, or DURATION; a day for a date without either.
Moment LengthOf(icalcomponent_impl* event, TimeZones& zones);

} // namespace dayvane::wallpaper::events
