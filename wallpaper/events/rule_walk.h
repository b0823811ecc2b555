#pragma once

#include "wallpaper/events/event_clock.h"

#include <memory>
#include <optional>

struct icalrecurrencetype;
struct icaltimetype;

// The instances of one recurrence rule, in order, as wall-clock times of its event's own clock.
// libical follows most rules; rules by the hour, minute or second are stepped here, as libical
// loses their INTERVAL's step when started anew later and within a BYHOUR; yearly rules by week
// number are too, as libical gives days of the wrong year around New Year and counts them; and a
// rule that no day can meet gives nothing at once, where libical would search the centuries.
namespace dayvane::wallpaper::events {

// A rule whose instances are equally spaced on its own clock (by INTERVAL seconds, minutes,
// hours, days or weeks, with no BY part): its instances are reckoned here, and its last one can
// be too.
bool EvenlySpaced(const icalrecurrencetype& rule);

class RuleWalk {
public:
    // `start`: DTSTART's wall clock, a date or a time without a zone; the rule's UNTIL on the
    // same clock.
    RuleWalk(const icalrecurrencetype& rule, const icaltimetype& start);
    ~RuleWalk();
    RuleWalk(const RuleWalk&) = delete;
    RuleWalk& operator=(const RuleWalk&) = delete;

    // The next instance, none once the rule has ended or given up.
    std::optional<Moment> Next();
    // Goes on from the first instance at or after `wall`; for a rule without COUNT, which need
    // not be walked from its start.
    void MoveTo(Moment wall);
    // The rule went further than any real one without an instance (a BYSETPOS that never picks
    // one): its instances so far stand, and it is said.
    bool GaveUp() const;

    class Steps;

private:
    std::unique_ptr<Steps> steps_;
};

} // namespace dayvane::wallpaper::events
