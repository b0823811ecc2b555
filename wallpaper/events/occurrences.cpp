#include "wallpaper/events/occurrences.h"

#include "wallpaper/events/month_events.h"
#include "wallpaper/events/recurrence_days.h"
#include "wallpaper/events/rule_walk.h"
#include "wallpaper/events/time_zones.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace dayvane::wallpaper::events {

namespace {

// No real rule takes this many steps from its start to a month: daily for a thousand years is
// 365,000.
constexpr long MaxSteps = 400'000;

using Kind = EventClock::Kind;

// The time with the zone its TZID names; a time in UTC, a date or a floating one as it is.
icaltimetype Zoned(icalproperty* property, icaltimetype time, TimeZones& zones) {
    if (time.is_date || icaltime_is_utc(time))
        return time;
    if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        if (const char* name = icalparameter_get_tzid(tzid))
            icaltime_set_timezone(&time, zones.Find(name));
    }
    return time;
}

icaltimetype StartOf(icalcomponent* event, TimeZones& zones) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    return dtstart != nullptr ? Zoned(dtstart, icalproperty_get_dtstart(dtstart), zones)
                              : icaltime_null_time();
}

EventClock ClockOfStart(const icaltimetype& start) {
    EventClock clock;
    const bool utc = icaltime_is_utc(start);
    clock.Of = start.is_date                   ? Kind::Date
               : start.zone == nullptr && !utc ? Kind::Floating
                                               : Kind::Zoned;
    clock.Zone = clock.Of == Kind::Zoned && !utc ? start.zone : nullptr;
    const Moment wall = WallOf(start);
    clock.TimeOfDay = start.is_date ? 0 : wall - DayOfWall(wall) * Day;
    return clock;
}

// How long an event lasts: seconds, and days of the wall clock, as a DURATION's days and weeks
// are (RFC 5545 3.3.6): the same time of day however long the day.
struct Span {
    Moment Exact = 0;
    Moment Days = 0;
};

Moment Clamped(Moment length) {
    return std::clamp<Moment>(length, 0, 366 * Day);
}

Span SpanOf(const icaldurationtype& duration) {
    if (duration.is_neg)
        return {};
    return {duration.hours * 3600LL + duration.minutes * 60LL + duration.seconds,
            duration.weeks * 7LL + duration.days};
}

Span SpanOfEvent(icalcomponent* event, const icaltimetype& start, TimeZones& zones) {
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype until = Zoned(end, icalproperty_get_dtend(end), zones);
        return {MomentIn(until, start.zone) - MomentIn(start, start.zone), 0};
    }
    if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
        return SpanOf(icalproperty_get_duration(duration));
    return {0, start.is_date ? 1 : 0};
}

// How long the instance that starts `at` lasts.
Moment LengthAt(const EventClock& clock, const Span& span, Moment at) {
    if (span.Days == 0)
        return Clamped(span.Exact);
    const Moment days = std::min<Moment>(span.Days, 366);
    return Clamped(MomentOn(clock, WallOn(clock, at) + days * Day) + span.Exact - at);
}

// A COUNT rule of evenly spaced instances as the same rule with an UNTIL: one that can be started
// anywhere. False where the count reaches beyond any date a calendar holds.
bool CountAsUntil(icalrecurrencetype& rule, const icaltimetype& start) {
    static constexpr long long StepSeconds[] = {1, 60, 3600, Day, 7 * Day};
    const long long step = StepSeconds[rule.freq - ICAL_SECONDLY_RECURRENCE];
    const long long span =
        static_cast<long long>(rule.count - 1) * std::max<short>(rule.interval, 1);
    if (span > 400LL * 366 * Day / step)
        return false;
    rule.until = TimeAtWall(WallOf(start) + span * step, start.is_date != 0);
    rule.count = 0;
    return true;
}

// DTSTART counts as the first instance whether the rule gives it or not (RFC 5545 3.8.5.3):
// where it does not, COUNT leaves one instance of the rule's own for it. False where it leaves
// none.
bool CountStart(icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.count <= 0 || EvenlySpaced(rule))
        return true;
    const std::optional<Moment> first = RuleWalk(rule, start).Next();
    if (!first || *first == WallOf(start))
        return first.has_value();
    return --rule.count > 0;
}

// The rule's UNTIL on the clock it is followed by: a time in UTC as the zone's wall clock.
void UntilOnClock(icalrecurrencetype& rule, const EventClock& clock) {
    if (icaltime_is_null_time(rule.until))
        return;
    if (clock.Zone != nullptr && icaltime_is_utc(rule.until) && !rule.until.is_date)
        rule.until = TimeAtWall(WallInZone(WallOf(rule.until), clock.Zone), false);
    rule.until.zone = nullptr;
}

using AddStart = std::function<void(Moment)>;

// Adds the rule's instances that start in [from, to); false where it takes too many steps. The
// rule is followed on the wall clock of the event's own clock, each instance then read there.
bool AddRuleInstances(icalrecurrencetype rule, icaltimetype start, const EventClock& clock,
                      Moment from, Moment to, const AddStart& add, std::vector<Moment>& crowded) {
    start.zone = nullptr;
    UntilOnClock(rule, clock);
    if (!CountStart(rule, start))
        return true;
    if (rule.count > 0 && EvenlySpaced(rule) && !CountAsUntil(rule, start))
        rule.count = 0;
    RuleWalk walk(rule, start);
    const bool movable = rule.count == 0;
    // Instances well before the window are only counted, on the rule's own clock.
    const Moment early = WallOn(clock, from) - Day;
    if (movable && early > WallOf(start))
        walk.MoveTo(early);
    long steps = 0;
    int sameDay = 0;
    DayNumber day = 0;
    for (std::optional<Moment> wall = walk.Next(); wall; wall = walk.Next()) {
        if (++steps > MaxSteps)
            return false;
        if (*wall < early)
            continue;
        const Moment moment = MomentOn(clock, *wall);
        if (moment >= to)
            break;
        if (moment >= from)
            add(moment);
        sameDay = DayOfWall(*wall) == day && sameDay > 0 ? sameDay + 1 : 1;
        day = DayOfWall(*wall);
        // A day shows a few dozen at most: a rule that gives more moves on to the next day.
        if (sameDay >= static_cast<int>(MaxEventsPerDay) && movable) {
            crowded.push_back(moment);
            walk.MoveTo((day + 1) * Day);
        }
    }
    return !walk.GaveUp();
}

bool HasErrorAbout(icalcomponent* event, const char* name) {
    for (icalproperty* error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
         error != nullptr;
         error = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(error);
        if (text != nullptr && std::strstr(text, name) != nullptr)
            return true;
    }
    return false;
}

Moment DateStart(icalproperty* property, const icaltimetype& time, TimeZones& zones,
                 const EventClock& clock) {
    return StartNamed(NameOf(property, time, zones, clock), clock);
}

// Adds an RDATE's start, with its own length where it is a period; false where it cannot be
// read.
bool AddDate(icalproperty* property, TimeZones& zones, const EventClock& clock, const Span& span,
             std::map<Moment, Moment>& starts) {
    const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
    if (!icaltime_is_null_time(date.time)) {
        const Moment at = DateStart(property, date.time, zones, clock);
        starts.emplace(at, LengthAt(clock, span, at));
        return true;
    }
    if (icaltime_is_null_time(date.period.start))
        return false;
    const Moment at = DateStart(property, date.period.start, zones, clock);
    const Moment length =
        icaltime_is_null_time(date.period.end)
            ? LengthAt(clock, SpanOf(date.period.duration), at)
            : Clamped(MomentIn(Zoned(property, date.period.end, zones), clock.Zone) - at);
    starts.emplace(at, length);
    return true;
}

// Takes the EXDATEs' instances out.
void Exclude(icalcomponent* event, TimeZones& zones, const EventClock& clock,
             std::map<Moment, Moment>& starts) {
    InstanceNames excluded;
    for (icalproperty* exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
         exdate != nullptr; exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        excluded.Add(NameOf(exdate, icalproperty_get_exdate(exdate), zones, clock));
    if (!excluded.Empty())
        std::erase_if(starts, [&](const auto& start) { return excluded.Name(start.first, clock); });
}

// Adds the instances of the event's RRULEs and RDATEs, less its EXDATEs, to `starts`, which
// holds DTSTART's; where one cannot be read or followed, DTSTART's stands alone.
void AddRepeats(icalcomponent* event, const icaltimetype& start, const Span& span, TimeZones& zones,
                Moment from, Moment to, Occurrences& found, std::map<Moment, Moment>& starts) {
    const EventClock& clock = found.Clock;
    found.RecurrenceUnreadable = HasErrorAbout(event, "RRULE") || HasErrorAbout(event, "RDATE") ||
                                 HasErrorAbout(event, "EXDATE");
    const AddStart add = [&](Moment at) { starts.emplace(at, LengthAt(clock, span, at)); };
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY);
         property != nullptr && !found.RecurrenceUnreadable && !found.TooLong;
         property = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(property) == ICAL_RRULE_PROPERTY) {
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            found.RecurrenceUnreadable = rule.freq == ICAL_NO_RECURRENCE;
            found.TooLong = !found.RecurrenceUnreadable &&
                            !AddRuleInstances(rule, start, clock, from, to, add, found.Crowded);
        } else if (icalproperty_isa(property) == ICAL_RDATE_PROPERTY) {
            found.RecurrenceUnreadable = !AddDate(property, zones, clock, span, starts);
        }
    }
    if (found.RecurrenceUnreadable || found.TooLong)
        starts = {{found.Start, found.Length}};
    else
        Exclude(event, zones, clock, starts);
}

} // namespace

EventClock ClockOf(icalcomponent* event, TimeZones& zones) {
    return ClockOfStart(StartOf(event, zones));
}

InstanceName NameOf(icalproperty* property, const icaltimetype& time, TimeZones& zones,
                    const EventClock& series) {
    if (series.Of == Kind::Date)
        return {time.is_date ? WallOf(time) : DayOfWall(WallOf(time)) * Day, false};
    if (time.is_date)
        return {WallOf(time), true};
    // A floating series' instances stand at their wall clock, and a time in any zone names one
    // by its own wall clock, as one in UTC does.
    if (series.Of == Kind::Floating)
        return {WallOf(time), false};
    return {MomentIn(Zoned(property, time, zones), series.Zone), false};
}

Moment StartNamed(const InstanceName& name, const EventClock& series) {
    return name.WholeDate ? MomentOn(series, name.At + series.TimeOfDay) : name.At;
}

void InstanceNames::Add(const InstanceName& name) {
    (name.WholeDate ? dates_ : starts_).insert(name.At);
}

bool InstanceNames::Name(Moment at, const EventClock& series) const {
    return starts_.count(at) > 0 ||
           (!dates_.empty() && dates_.count(DayOfWall(WallOn(series, at)) * Day) > 0);
}

Moment LengthOf(icalcomponent* event, TimeZones& zones) {
    const icaltimetype start = StartOf(event, zones);
    if (icaltime_is_null_time(start))
        return 0;
    const Span span = SpanOfEvent(event, start, zones);
    return Clamped(span.Exact + span.Days * Day);
}

Occurrences OccurrencesOf(icalcomponent* event, TimeZones& zones, Moment from, Moment to,
                          Repeats repeats) {
    Occurrences found;
    const icaltimetype start = StartOf(event, zones);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return found;
    found.Readable = true;
    found.Clock = ClockOfStart(start);
    found.Start = MomentIn(start, start.zone);
    const Span span = SpanOfEvent(event, start, zones);
    found.Length = LengthAt(found.Clock, span, found.Start);
    // DTSTART is always an instance, whatever the rules say.
    std::map<Moment, Moment> starts{{found.Start, found.Length}};
    if (repeats == Repeats::Followed)
        AddRepeats(event, start, span, zones, from, to, found, starts);
    for (const auto& [at, length] : starts) {
        if (at >= from && at < to)
            found.Starts.emplace(at, length);
    }
    return found;
}

} // namespace dayvane::wallpaper::events
