#include "wallpaper/events/month_placer.h"

#include <algorithm>

namespace dayvane::wallpaper::events {

namespace {

int DateNumber(Moment moment) {
    std::tm date{};
    gmtime_r(&moment, &date);
    return (date.tm_year + 1900) * 10000 + (date.tm_mon + 1) * 100 + date.tm_mday;
}

// Dates stand as they are, whatever the zone; a floating time is the wall clock's wherever one
// is; a zoned one is the local clock's.
std::tm DateOf(EventClock::Kind kind, Moment moment) {
    std::tm date{};
    if (kind == EventClock::Kind::Zoned)
        localtime_r(&moment, &date);
    else
        gmtime_r(&moment, &date);
    return date;
}

} // namespace

Window::Window(int year, int month) : Year(year), Month(month) {
    std::tm first{};
    first.tm_year = year - 1900;
    first.tm_mon = month - 1;
    first.tm_mday = 1;
    From = timegm(&first) - 2 * Day;
    first.tm_mon += 1;
    To = timegm(&first) + 2 * Day;
    fromDate_ = DateNumber(From);
    toDate_ = DateNumber(To);
}

bool Window::MayHold(const ScannedEvent& event) const {
    if (event.Recurring || !event.RecurrenceId.empty() || event.StartDate == 0)
        return true;
    if (event.StartDate >= toDate_)
        return false;
    const int end = event.EndDate != 0 ? event.EndDate : event.StartDate;
    return event.HasDuration || end >= fromDate_;
}

const std::string* Placer::Summary(std::string text) {
    return &summaries_.emplace_back(std::move(text));
}

bool Placer::Finish() {
    for (std::size_t at = 0; at < days_.size(); ++at) {
        std::vector<DayEvent>& day = events_.Days[at];
        for (const Placed& placed : days_[at])
            day.push_back({placed.Minute, *placed.Summary});
        cut_ = cut_ || day.size() > MaxEventsPerDay;
        KeepEarliest(day);
    }
    return cut_;
}

void Placer::Place(EventClock::Kind kind, Moment start, Moment length, const std::string* summary) {
    if (kind == EventClock::Kind::Date)
        PlaceDates(start, length, summary);
    else
        PlaceTime(kind, start, length, summary);
}

bool Placer::InMonth(EventClock::Kind kind, Moment start) const {
    const std::tm date = DateOf(kind, start);
    return date.tm_year + 1900 == window_.Year && date.tm_mon + 1 == window_.Month;
}

void Placer::PlaceDates(Moment start, Moment length, const std::string* summary) {
    const Moment days = std::clamp<Moment>(length / Day, 1, 366);
    for (Moment n = 0; n < days; ++n)
        Add(DateOf(EventClock::Kind::Date, start + n * Day), -1, summary);
}

// On its first day at its time, then on each further day it reaches: a moment past its midnight.
void Placer::PlaceTime(EventClock::Kind kind, Moment start, Moment length,
                       const std::string* summary) {
    const std::tm first = DateOf(kind, start);
    Add(first, first.tm_hour * 60 + first.tm_min, summary);
    // Most end well before midnight, however the clocks change that night (by two hours at most):
    // the local calendar need not be asked.
    const Moment sinceMidnight = first.tm_hour * 3600 + first.tm_min * 60 + first.tm_sec;
    if (length < Day - sinceMidnight - 2 * 3600)
        return;
    std::tm day = first;
    for (int n = 1; n < 367; ++n) {
        day.tm_mday += 1;
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        const Moment midnight = kind == EventClock::Kind::Floating ? timegm(&day) : mktime(&day);
        if (midnight >= start + length)
            break;
        Add(DateOf(kind, midnight), -1, summary);
    }
}

void Placer::Add(const std::tm& date, int minute, const std::string* summary) {
    if (date.tm_year + 1900 != window_.Year || date.tm_mon + 1 != window_.Month)
        return;
    std::vector<Placed>& day = days_[static_cast<std::size_t>(date.tm_mday)];
    day.push_back({minute, summary});
    // A day's text shows a few dozen events at most: keep the earliest, a bounded number.
    if (day.size() >= 4 * MaxEventsPerDay) {
        std::stable_sort(day.begin(), day.end(),
                         [](const Placed& a, const Placed& b) { return a.Minute < b.Minute; });
        day.resize(MaxEventsPerDay);
        cut_ = true;
    }
}

} // namespace dayvane::wallpaper::events
