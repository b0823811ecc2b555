#include "wallpaper/events/occurrences.h"

#include "wallpaper/events/month_events.h"
#include "wallpaper/events/time_zones.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace dayvane::wallpaper::events {

namespace {

constexpr Moment Day = 24 * 60 * 60;
// No real rule takes this many steps from its start to a month: daily for a thousand years is
// 365,000.
constexpr long MaxSteps = 400'000;

struct IteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, IteratorFree>;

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

Moment Seconds(const icaltimetype& time) {
    return icaltime_as_timet(time); // the fields as they stand, read as UTC
}

// A wall-clock time in a zone as a moment. One that the clock skips (in the hour it goes
// forward) is read with the offset before the change, as the standard has it; libical reads it
// with the one after.
Moment MomentInZone(icaltimetype time, const icaltimezone* zone) {
    time.zone = nullptr;
    const Moment moment = icaltime_as_timet_with_zone(time, zone);
    icaltimetype back = icaltime_from_timet_with_zone(moment, 0, const_cast<icaltimezone*>(zone));
    back.zone = nullptr;
    if (icaltime_compare(back, time) == 0)
        return moment;
    const Moment dayBefore = moment - Day;
    const Moment offsetBefore =
        Seconds(icaltime_from_timet_with_zone(dayBefore, 0, const_cast<icaltimezone*>(zone))) -
        dayBefore;
    return Seconds(time) - offsetBefore;
}

Moment MomentIn(icaltimetype time, const icaltimezone* frame) {
    if (time.is_date || icaltime_is_utc(time))
        return Seconds(time);
    if (time.zone != nullptr)
        return MomentInZone(time, time.zone);
    if (frame != nullptr)
        return MomentInZone(time, frame);
    return Seconds(time);
}

// The same instant on the clock a rule is followed by: `zone`'s wall clock, else UTC's.
icaltimetype OnClock(Moment moment, bool isDate, const icaltimezone* zone, bool utc) {
    icaltimetype time = icaltime_from_timet_with_zone(
        moment, isDate, zone != nullptr ? zone : icaltimezone_get_utc_timezone());
    if (!utc)
        time.zone = nullptr;
    return time;
}

bool Unset(const short* by) {
    return by[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// A rule whose instances are equally spaced in its own clock: its last one can be reckoned.
bool EvenlySpaced(const icalrecurrencetype& rule) {
    return rule.freq >= ICAL_SECONDLY_RECURRENCE && rule.freq <= ICAL_WEEKLY_RECURRENCE &&
           rule.rscale == nullptr && Unset(rule.by_second) && Unset(rule.by_minute) &&
           Unset(rule.by_hour) && Unset(rule.by_day) && Unset(rule.by_month_day) &&
           Unset(rule.by_year_day) && Unset(rule.by_week_no) && Unset(rule.by_month) &&
           Unset(rule.by_set_pos);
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
    const long long seconds = span * step;
    icaltimetype last = start;
    icaltime_adjust(&last, static_cast<int>(seconds / Day), 0, 0, static_cast<int>(seconds % Day));
    rule.until = last;
    rule.count = 0;
    return true;
}

// Adds the rule's instances that start in [from, to); false where it takes too many steps.
// A rule of a time in a zone is followed on that zone's wall clock, each instance then read in
// the zone: libical's own reading carries a time moved out of a gap in the clock on to the
// following instances.
bool AddRuleInstances(icalrecurrencetype rule, icaltimetype start, Moment from, Moment to,
                      Moment length, std::map<Moment, Moment>& starts, bool& crowded) {
    const bool utc = icaltime_is_utc(start);
    const icaltimezone* zone = utc || start.is_date ? nullptr : start.zone;
    start.zone = utc ? start.zone : nullptr;
    if (zone != nullptr && icaltime_is_utc(rule.until) && !rule.until.is_date) {
        rule.until = icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(zone));
        rule.until.zone = nullptr;
    }
    if (rule.count > 0 && EvenlySpaced(rule) && !CountAsUntil(rule, start))
        rule.count = 0;
    Iterator iterator(icalrecur_iterator_new(rule, start));
    if (!iterator)
        return true;
    const bool movable = rule.count == 0;
    const auto moveTo = [&](icaltimetype time) {
        return icalrecur_iterator_set_start(iterator.get(), time) != 0;
    };
    if (movable && from > MomentIn(start, zone))
        moveTo(OnClock(from, start.is_date, zone, utc));
    // Instances well before the window are only counted, on the rule's own clock.
    const icaltimetype early = OnClock(from - Day, start.is_date, zone, utc);
    long steps = 0;
    int sameDay = 0;
    icaltimetype day = icaltime_null_time();
    for (icaltimetype time = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(time);
         time = icalrecur_iterator_next(iterator.get())) {
        if (icaltime_compare(time, early) < 0) {
            if (++steps > MaxSteps)
                return false;
            continue;
        }
        const Moment moment = MomentIn(time, zone);
        if (moment >= to)
            break;
        if (++steps > MaxSteps)
            return false;
        if (moment >= from)
            starts.emplace(moment, length);
        sameDay = icaltime_compare_date_only(time, day) == 0 ? sameDay + 1 : 1;
        day = time;
        // A day shows a few dozen at most: a rule that gives more moves on to the next day.
        if (sameDay >= static_cast<int>(MaxEventsPerDay) && movable) {
            crowded = true;
            icaltimetype next = time;
            next.hour = next.minute = next.second = 0;
            icaltime_adjust(&next, 1, 0, 0, 0);
            if (!moveTo(next))
                break;
        }
    }
    return true;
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

} // namespace

const icaltimezone* FrameOf(icalcomponent* event, TimeZones& zones) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (dtstart == nullptr)
        return nullptr;
    const icaltimetype start = Zoned(dtstart, icalproperty_get_dtstart(dtstart), zones);
    return icaltime_is_utc(start) ? nullptr : start.zone;
}

Moment MomentOf(icalproperty* property, const icaltimetype& time, TimeZones& zones,
                const icaltimezone* frame) {
    return MomentIn(Zoned(property, time, zones), frame);
}

Moment LengthOf(icalcomponent* event, TimeZones& zones) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (dtstart == nullptr)
        return 0;
    const icaltimetype start = Zoned(dtstart, icalproperty_get_dtstart(dtstart), zones);
    Moment length = start.is_date ? Day : 0;
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        length = MomentOf(end, icalproperty_get_dtend(end), zones, start.zone) -
                 MomentIn(start, start.zone);
    } else if (icalproperty* duration =
                   icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        length = icaldurationtype_as_int(icalproperty_get_duration(duration));
    }
    return std::clamp<Moment>(length, 0, 366 * Day);
}

Occurrences OccurrencesOf(icalcomponent* event, TimeZones& zones, Moment from, Moment to) {
    Occurrences found;
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (dtstart == nullptr)
        return found;
    const icaltimetype start = Zoned(dtstart, icalproperty_get_dtstart(dtstart), zones);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return found;
    found.Readable = true;
    found.Of = start.is_date                                      ? Occurrences::Kind::Date
               : start.zone == nullptr && !icaltime_is_utc(start) ? Occurrences::Kind::Floating
                                                                  : Occurrences::Kind::Zoned;
    found.Start = MomentIn(start, start.zone);
    found.Length = LengthOf(event, zones);
    // DTSTART is always an instance, whatever the rules say.
    std::map<Moment, Moment> starts{{found.Start, found.Length}};

    found.RecurrenceUnreadable = HasErrorAbout(event, "RRULE") || HasErrorAbout(event, "RDATE") ||
                                 HasErrorAbout(event, "EXDATE");
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY);
         property != nullptr && !found.RecurrenceUnreadable && !found.TooLong;
         property = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(property)) {
        case ICAL_RRULE_PROPERTY: {
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            if (rule.freq == ICAL_NO_RECURRENCE)
                found.RecurrenceUnreadable = true;
            else
                found.TooLong =
                    !AddRuleInstances(rule, start, from, to, found.Length, starts, found.Crowded);
            break;
        }
        case ICAL_RDATE_PROPERTY: {
            const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
            if (!icaltime_is_null_time(date.time)) {
                starts.emplace(MomentOf(property, date.time, zones, start.zone), found.Length);
            } else if (!icaltime_is_null_time(date.period.start)) {
                const Moment at = MomentOf(property, date.period.start, zones, start.zone);
                const Moment length =
                    icaltime_is_null_time(date.period.end)
                        ? icaldurationtype_as_int(date.period.duration)
                        : MomentOf(property, date.period.end, zones, start.zone) - at;
                starts.emplace(at, std::clamp<Moment>(length, 0, 366 * Day));
            } else {
                found.RecurrenceUnreadable = true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (found.RecurrenceUnreadable || found.TooLong) {
        starts = {{found.Start, found.Length}};
    } else {
        for (icalproperty* excluded = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
             excluded != nullptr;
             excluded = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            starts.erase(MomentOf(excluded, icalproperty_get_exdate(excluded), zones, start.zone));
    }
    for (auto [at, length] : starts) {
        if (at >= from && at < to)
            found.Starts.emplace(at, length);
    }
    return found;
}

} // namespace dayvane::wallpaper::events
