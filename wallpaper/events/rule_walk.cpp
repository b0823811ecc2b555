/*
 * Turns one recurrence rule into its instances, one at a time and in order, as wall-clock seconds.
 * RuleWalk owns a single Steps, chosen once by StepsFor, and passes its calls on to it. Rules
 * stepped here go through PeriodSteps: a subclass fills a set with one period's instances, and the
 * base sorts it, picks from it and applies DTSTART, UNTIL and COUNT. Other rules go to libical's
 * iterator or give nothing. The place reached is kept between calls, so what Next gives depends on
 * the calls before it.
 */
#include "wallpaper/events/rule_walk.h"

#include "wallpaper/events/recurrence_days.h"

#include <libical/ical.h>

#include <algorithm>
#include <vector>

namespace dayvane::wallpaper::events {

class RuleWalk::Steps {
public:
    // RuleWalk deletes its Steps through this base, so the destructor must be virtual for
    // LibicalSteps to free its iterator.
    virtual ~Steps() = default;
    virtual std::optional<Moment> Next() = 0;
    virtual void MoveTo(Moment wall) = 0;
    // Set by PeriodSteps::Next alone, after too many periods without an instance; a rule that
    // simply ends, or one libical walks, leaves it false.
    bool GaveUp = false;
};

namespace {

// Periods a rule may pass without an instance before it is taken to have none left: far more
// than a real rule's longest gap (a leap day's hours), far fewer than a hostile one asks.
constexpr long MaxBarePeriods = 1'000'000;
// Years a rule by week number is followed without an instance.
constexpr int MaxYears = 1000;

bool Has(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// `values` within [least, most], sorted.
std::vector<int> InRange(std::vector<int> values, int least, int most) {
    std::erase_if(values, [&](int value) { return value < least || value > most; });
    // SubDailySteps finds the next allowed value with upper_bound, which needs this order.
    std::sort(values.begin(), values.end());
    return values;
}

// Rounds down for a negative `a` too, where plain division rounds towards zero; `b` must be above
// 0. For -1 and 7 it gives -((1 + 6) / 7) = -1.
long long FloorDivide(long long a, long long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Rounds up by rounding the negated value down: for 8 and 7, FloorDivide(-8, 7) is -2, so the
// result is 2.
long long CeilDivide(long long a, long long b) {
    return -FloorDivide(-a, b);
}

// libical's own iterator.
class LibicalSteps : public RuleWalk::Steps {
public:
    LibicalSteps(const icalrecurrencetype& rule, const icaltimetype& start)
        : iterator_(icalrecur_iterator_new(rule, start)), isDate_(start.is_date != 0) {}
    ~LibicalSteps() override {
        if (iterator_ != nullptr)
            icalrecur_iterator_free(iterator_);
    }
    // The destructor frees iterator_, so a copy would free it a second time.
    LibicalSteps(const LibicalSteps&) = delete;
    LibicalSteps& operator=(const LibicalSteps&) = delete;

    std::optional<Moment> Next() override {
        if (iterator_ == nullptr)
            return std::nullopt;
        const icaltimetype time = icalrecur_iterator_next(iterator_);
        if (icaltime_is_null_time(time))
            return std::nullopt;
        return WallOf(time);
    }

    void MoveTo(Moment wall) override {
        if (iterator_ != nullptr)
            icalrecur_iterator_set_start(iterator_, TimeAtWall(wall, isDate_));
    }

private:
    icalrecur_iterator* iterator_;
    bool isDate_;
};

// Ends at the first call with GaveUp still false, so the rule reads as plainly ended.
class NoSteps : public RuleWalk::Steps {
public:
    std::optional<Moment> Next() override { return std::nullopt; }
    void MoveTo(Moment) override {}
};

// A rule stepped here period by period: each period's instances found, BYSETPOS picked from
// them, and those before DTSTART, past UNTIL or beyond COUNT left out.
class PeriodSteps : public RuleWalk::Steps {
public:
    PeriodSteps(const icalrecurrencetype& rule, const icaltimetype& start)
        : start_(WallOf(start)), isDate_(start.is_date != 0), count_(rule.count),
          positions_(Values(rule.by_set_pos)), floor_(start_) {
        // An UNTIL given as a date takes in that whole day: its midnight plus a day less one
        // second is 23:59:59, so an instance at 18:00 still counts.
        if (!icaltime_is_null_time(rule.until))
            until_ = rule.until.is_date ? WallOf(rule.until) + Day - 1 : WallOf(rule.until);
    }

    // Hands out what is left in set_ and refills it from the next period once it is used up.
    // `bare` starts at 0 on each call, so it counts the periods loaded since the last instance
    // given, not those of the whole rule.
    std::optional<Moment> Next() override {
        for (long bare = 0; !ended_;) {
            if (at_ < set_.size()) {
                const Moment instance = set_[at_++];
                // Skipped before the count is touched: hourly from 10:15 with BYMINUTE=0,30, the
                // 10:00 of the first period lies before DTSTART and uses up none of COUNT.
                if (instance < floor_)
                    continue;
                // Instances come in order, so the first one past UNTIL or beyond COUNT ends the
                // rule for good. With COUNT=3 the fourth finds produced_ at 3 and is not returned;
                // a count of 0 sets no limit.
                ended_ = (until_ && instance > *until_) || (count_ > 0 && produced_ >= count_);
                if (ended_)
                    break;
                ++produced_;
                return instance;
            }
            if (++bare > MaxBarePeriods) {
                GaveUp = ended_ = true;
                break;
            }
            set_.clear();
            at_ = 0;
            ended_ = !NextPeriod(set_);
            Pick();
        }
        return std::nullopt;
    }

    // floor_ only rises, so a `wall` before DTSTART lets nothing earlier through. Instances jumped
    // over are not added to produced_, which is why a rule with COUNT must be walked from its
    // start. A rule that has ended stays ended.
    void MoveTo(Moment wall) override {
        floor_ = std::max(floor_, wall);
        set_.clear();
        at_ = 0;
        MovePeriodTo(wall);
    }

protected:
    // Adds the next period's instances to `set`, in any order, and moves on to the one after;
    // false where no period is left.
    virtual bool NextPeriod(std::vector<Moment>& set) = 0;
    // The periods go on from the one that may hold `wall`.
    virtual void MovePeriodTo(Moment wall) = 0;

    const Moment start_;
    const bool isDate_;
    std::optional<Moment> until_;

private:
    // The period's instances in order, those BYSETPOS names where it names any.
    void Pick() {
        // Dates carry no time of day: each instance drops to its midnight, and those of one day
        // become equal and are merged below.
        if (isDate_) {
            for (Moment& instance : set_)
                instance = DayOfWall(instance) * Day;
        }
        // BYSETPOS counts along this order with duplicates gone, and unique removes only
        // neighbours, so the sort comes first.
        std::sort(set_.begin(), set_.end());
        set_.erase(std::unique(set_.begin(), set_.end()), set_.end());
        if (positions_.empty())
            return;
        std::vector<Moment> picked;
        const auto size = static_cast<long long>(set_.size());
        for (const int position : positions_) {
            // In a set of four, position 1 is index 0 and -1 is index 3. Position 0 gives index 4,
            // which the range check drops just as it does 5 and -5.
            const long long at = position > 0 ? position - 1 : size + position;
            if (at >= 0 && at < size)
                picked.push_back(set_[static_cast<std::size_t>(at)]);
        }
        // Two positions may name one instance, as 1 and -1 do in a set of one.
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        set_ = std::move(picked);
    }

    const int count_;
    const std::vector<int> positions_;
    Moment floor_;
    std::vector<Moment> set_;
    std::size_t at_ = 0;
    int produced_ = 0;
    bool ended_ = false;
};

// An evenly spaced rule: its instances INTERVAL steps apart from DTSTART on the wall clock.
class EvenSteps : public PeriodSteps {
public:
    // An INTERVAL below 1 is taken as 1, so step_ is above 0, as the division in MovePeriodTo
    // needs.
    EvenSteps(const icalrecurrencetype& rule, const icaltimetype& start)
        : PeriodSteps(rule, start), step_(std::max<short>(rule.interval, 1) * StepOf(rule.freq)) {}

protected:
    bool NextPeriod(std::vector<Moment>& set) override {
        const Moment instance = start_ + period_++ * step_;
        if (until_ && instance > *until_)
            return false;
        set.push_back(instance);
        return true;
    }

    // Rounded up, as a period here is a single moment: with a step of two days, a `wall` three
    // days after DTSTART gives period 2, on day four.
    void MovePeriodTo(Moment wall) override {
        period_ = std::max(period_, CeilDivide(wall - start_, step_));
    }

private:
    static long long StepOf(icalrecurrencetype_frequency freq) {
        static constexpr long long Seconds[] = {1, 60, 3600, Day, 7 * Day};
        // The index needs the frequencies numbered in a row from SECONDLY to WEEKLY; StepsFor
        // makes this class only for rules EvenlySpaced accepts, which keeps it within the table.
        return Seconds[freq - ICAL_SECONDLY_RECURRENCE];
    }

    const long long step_;
    long long period_ = 0;
};

// SECONDLY, MINUTELY and HOURLY: periods INTERVAL apart from DTSTART on the wall clock (RFC 5545
// 3.3.10), the day and the larger units only limiting, the smaller ones expanding.
class SubDailySteps : public PeriodSteps {
public:
    // A BY list whose values are all out of range comes out of InRange empty, which would read as
    // no limit. never_ tells the two apart: BYHOUR=24 alone gives nothing, not every hour.
    SubDailySteps(const icalrecurrencetype& rule, const icaltimetype& start)
        : PeriodSteps(rule, start), freq_(rule.freq),
          step_(std::max<short>(rule.interval, 1) * (rule.freq == ICAL_HOURLY_RECURRENCE ? 3600LL
                                                     : rule.freq == ICAL_MINUTELY_RECURRENCE
                                                         ? 60LL
                                                         : 1LL)),
          days_(rule, DayOfWall(WallOf(start))), hours_(InRange(Values(rule.by_hour), 0, 23)),
          minutes_(InRange(Values(rule.by_minute), 0, 59)),
          seconds_(InRange(Values(rule.by_second), 0, 60)),
          never_((hours_.empty() && !Values(rule.by_hour).empty()) ||
                 (minutes_.empty() && !Values(rule.by_minute).empty()) ||
                 (seconds_.empty() && !Values(rule.by_second).empty())) {}

protected:
    // Looks at one period, and either expands it or jumps ahead and returns true with nothing
    // added. The limits are tested from the day down, since a jump lands at the start of a larger
    // unit and the smaller ones must be tested afresh there.
    bool NextPeriod(std::vector<Moment>& set) override {
        const Moment period = start_ + period_ * step_;
        // An hour's instances lie within the hour of its period.
        if (never_ || (until_ && period - 3600 > *until_))
            return false;
        const DayNumber day = DayOfWall(period);
        if (!days_.Allow(day))
            return SkipToAllowedDay(day + 1);
        const Moment second = period - day * Day;
        const int hour = static_cast<int>(second / 3600),
                  minute = static_cast<int>(second / 60 % 60);
        if (!hours_.empty() && !Has(hours_, hour)) {
            const auto next = std::upper_bound(hours_.begin(), hours_.end(), hour);
            // With BYHOUR=9,17, a period at 12:00 jumps to 17:00, and one at 18:00 to the next
            // midnight, where the day is tested again.
            JumpTo(next == hours_.end() ? (day + 1) * Day : day * Day + *next * 3600LL);
            return true;
        }
        const Moment hourStart = day * Day + hour * 3600LL;
        // For HOURLY, BYMINUTE adds instances in Expand instead of limiting periods; the same goes
        // for BYSECOND unless the rule is SECONDLY.
        if (freq_ != ICAL_HOURLY_RECURRENCE && Limited(minutes_, minute, hourStart, 60))
            return true;
        if (freq_ == ICAL_SECONDLY_RECURRENCE &&
            Limited(seconds_, static_cast<int>(second % 60), hourStart + minute * 60LL, 1))
            return true;
        Expand(period, minute, static_cast<int>(second % 60), set);
        ++period_;
        return true;
    }

    // Rounded down, as a period begun before `wall` may still expand past it: hourly from 10:15
    // with BYMINUTE=15,45, a `wall` of 12:30 needs the 12:15 period for its 12:45.
    void MovePeriodTo(Moment wall) override {
        period_ = std::max(period_, FloorDivide(wall - start_, step_));
    }

private:
    // Jumps to the next value the list allows, of `unit` seconds within the larger unit from
    // `larger` on (sixty of them), where it leaves out the period's `value`; false where it
    // allows it.
    bool Limited(const std::vector<int>& allowed, int value, Moment larger, Moment unit) {
        if (allowed.empty() || Has(allowed, value))
            return false;
        const auto next = std::upper_bound(allowed.begin(), allowed.end(), value);
        // With BYMINUTE=0,30, minute 20 jumps to half past; minute 40 has no later value and goes
        // to the next hour.
        JumpTo(next == allowed.end() || *next >= 60 ? larger + 60 * unit : larger + *next * unit);
        return true;
    }

    void Expand(Moment period, int minute, int second, std::vector<Moment>& set) const {
        if (freq_ == ICAL_SECONDLY_RECURRENCE) {
            set.push_back(period);
            return;
        }
        const std::vector<int> seconds = seconds_.empty() ? std::vector<int>{second} : seconds_;
        if (freq_ == ICAL_MINUTELY_RECURRENCE) {
            for (const int at : seconds)
                set.push_back(period - second + at);
            return;
        }
        const std::vector<int> minutes = minutes_.empty() ? std::vector<int>{minute} : minutes_;
        // From a period at 10:15:20 with BYMINUTE=0,30 this is 10:00:00, and the period's own
        // second is kept: 10:00:20 and 10:30:20.
        const Moment hour = period - minute * 60 - second;
        for (const int atMinute : minutes) {
            for (const int at : seconds)
                set.push_back(hour + atMinute * 60 + at);
        }
    }

    bool SkipToAllowedDay(DayNumber from) {
        // Gregorian dates and weekdays repeat after 400 years, or 146,097 days. These 146,400
        // cover that, so finding no allowed day here means none comes later.
        const DayNumber last = from + 400 * 366;
        for (DayNumber day = from; day < last; ++day) {
            if (until_ && day * Day > *until_)
                return false;
            if (days_.Allow(day)) {
                JumpTo(day * Day);
                return true;
            }
        }
        return false;
    }

    // Lands on a whole number of steps, which keeps INTERVAL's rhythm: every 5 hours from 08:00, a
    // jump to 10:00 gives 13:00. Moving at least one period on keeps the walk from standing still.
    void JumpTo(Moment wall) { period_ = std::max(period_ + 1, CeilDivide(wall - start_, step_)); }

    const icalrecurrencetype_frequency freq_;
    const long long step_;
    const DayParts days_;
    const std::vector<int> hours_, minutes_, seconds_;
    // Declared after the lists it is worked out from, as members are initialised in this order.
    const bool never_;
    long long period_ = 0;
};

// YEARLY with BYWEEKNO: each year's weeks as the standard numbers them, week 1 holding four
// days of the year or more from WKST on, and the weekdays (DTSTART's where BYDAY names none)
// and months asked for within them.
class WeekNumberSteps : public PeriodSteps {
public:
    WeekNumberSteps(const icalrecurrencetype& rule, const icaltimetype& start)
        : PeriodSteps(rule, start), firstYear_(start.year), year_(start.year),
          interval_(std::max<short>(rule.interval, 1)), weekStart_(WeekStartOf(rule)),
          weeks_(Values(rule.by_week_no)), days_(rule, DayOfWall(WallOf(start))),
          times_(TimesOfDay(rule, start)) {}

protected:
    bool NextPeriod(std::vector<Moment>& set) override {
        if (year_ - firstYear_ > MaxYears || year_ > 9999 ||
            (until_ && FirstWeekOf(year_, weekStart_) * Day > *until_))
            return false;
        const int weeks = WeeksIn(year_, weekStart_);
        for (const int number : weeks_) {
            // In a year of 52 weeks, -1 is 52 + -1 + 1 = 52, while 53 and 0 fall outside and are
            // skipped.
            const int week = number < 0 ? weeks + number + 1 : number;
            if (week < 1 || week > weeks)
                continue;
            const DayNumber first = FirstWeekOf(year_, weekStart_) + (week - 1) * 7LL;
            for (DayNumber day = first; day < first + 7; ++day) {
                if (!days_.Allow(day))
                    continue;
                for (const Moment time : times_)
                    set.push_back(day * Day + time);
            }
        }
        year_ += interval_;
        return true;
    }

    void MovePeriodTo(Moment wall) override {
        // A year's weeks may begin in the last days of the year before.
        const int year = CivilDayOf(DayOfWall(wall)).Year - 1;
        // Keeps to INTERVAL's years: from 2020 with INTERVAL=3, a `wall` in 2026 looks at 2025 and
        // starts from 2020 + 1 * 3 = 2023.
        year_ = std::max(year_,
                         firstYear_ + static_cast<int>(FloorDivide(year - firstYear_, interval_)) *
                                          interval_);
    }

private:
    static std::vector<Moment> TimesOfDay(const icalrecurrencetype& rule,
                                          const icaltimetype& start) {
        if (start.is_date)
            return {0};
        // With DTSTART at 09:30:00 and BYHOUR=8,18, the minute and second are DTSTART's own,
        // giving 08:30:00 and 18:30:00.
        const auto or_ = [](std::vector<int> values, int own) {
            return values.empty() ? std::vector<int>{own} : values;
        };
        std::vector<Moment> times;
        for (const int hour : or_(InRange(Values(rule.by_hour), 0, 23), start.hour)) {
            for (const int minute : or_(InRange(Values(rule.by_minute), 0, 59), start.minute)) {
                for (const int second : or_(InRange(Values(rule.by_second), 0, 60), start.second))
                    times.push_back(hour * 3600LL + minute * 60LL + second);
            }
        }
        return times;
    }

    const int firstYear_;
    int year_;
    const int interval_;
    const int weekStart_;
    const std::vector<int> weeks_;
    const DayParts days_;
    const std::vector<Moment> times_;
};

std::unique_ptr<RuleWalk::Steps> StepsFor(const icalrecurrencetype& rule,
                                          const icaltimetype& start) {
    // Asked first, as a rule without BY parts needs no search for a possible day; the search comes
    // before the other walkers, which would look for that day themselves.
    if (EvenlySpaced(rule))
        return std::make_unique<EvenSteps>(rule, start);
    if (NoDayEver(rule, DayOfWall(WallOf(start))))
        return std::make_unique<NoSteps>();
    if (rule.rscale == nullptr && rule.freq == ICAL_YEARLY_RECURRENCE &&
        !Values(rule.by_week_no).empty())
        return std::make_unique<WeekNumberSteps>(rule, start);
    if (rule.rscale == nullptr && rule.freq >= ICAL_SECONDLY_RECURRENCE &&
        rule.freq <= ICAL_HOURLY_RECURRENCE)
        return std::make_unique<SubDailySteps>(rule, start);
    return std::make_unique<LibicalSteps>(rule, start);
}

// A BY list ends at this mark, so one that starts with it is empty.
bool Unset(const short* by) {
    return by[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

} // namespace

// MONTHLY and YEARLY fail the range test, as months and years differ in length. COUNT and UNTIL do
// not matter here: they end the rule without changing its spacing.
bool EvenlySpaced(const icalrecurrencetype& rule) {
    return rule.freq >= ICAL_SECONDLY_RECURRENCE && rule.freq <= ICAL_WEEKLY_RECURRENCE &&
           rule.rscale == nullptr && Unset(rule.by_second) && Unset(rule.by_minute) &&
           Unset(rule.by_hour) && Unset(rule.by_day) && Unset(rule.by_month_day) &&
           Unset(rule.by_year_day) && Unset(rule.by_week_no) && Unset(rule.by_month) &&
           Unset(rule.by_set_pos);
}

RuleWalk::RuleWalk(const icalrecurrencetype& rule, const icaltimetype& start)
    : steps_(StepsFor(rule, start)) {}

// Defined here, where Steps is complete, because unique_ptr needs the whole type to delete it.
RuleWalk::~RuleWalk() = default;

std::optional<Moment> RuleWalk::Next() {
    return steps_->Next();
}

void RuleWalk::MoveTo(Moment wall) {
    steps_->MoveTo(wall);
}

bool RuleWalk::GaveUp() const {
    return steps_->GaveUp;
}

} // namespace dayvane::wallpaper::events
