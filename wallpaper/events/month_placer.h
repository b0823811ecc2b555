#pragma once

#include "wallpaper/events/event_clock.h"
#include "wallpaper/events/ical_scan.h"
#include "wallpaper/events/month_events.h"

#include <array>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

// Where a calendar's occurrences go in the month asked for: which events may reach it, and the
// days of it each occurrence takes.
namespace dayvane::wallpaper::events {

// The month as moments, a day and more to spare each side for the zones.
class Window {
public:
    Window(int year, int month);

    // Whether an event could touch the month, by the dates it names alone; true where unsure.
    bool MayHold(const ScannedEvent& event) const;

    const int Year;
    const int Month;
    Moment From = 0;
    Moment To = 0;

private:
    int fromDate_ = 0; // From and To as yyyymmdd
    int toDate_ = 0;
};

// Puts one occurrence on the days of the month it takes. An event's summary is kept once, however
// many days its occurrences take.
class Placer {
public:
    Placer(const Window& window, MonthEvents& events) : window_(window), events_(events) {}

    // A summary kept for the occurrences placed with it.
    const std::string* Summary(std::string text);

    // Each day in start order, with no more than MaxEventsPerDay; whether any had more.
    bool Finish();

    // An occurrence of the kind of clock it is told on that starts `start` and lasts `length`.
    void Place(EventClock::Kind kind, Moment start, Moment length, const std::string* summary);

    // Whether a start falls in the month, on the clock of its kind.
    bool InMonth(EventClock::Kind kind, Moment start) const;

private:
    struct Placed {
        int Minute;
        const std::string* Summary;
    };

    void PlaceDates(Moment start, Moment length, const std::string* summary);
    void PlaceTime(EventClock::Kind kind, Moment start, Moment length, const std::string* summary);
    void Add(const std::tm& date, int minute, const std::string* summary);

    const Window& window_;
    MonthEvents& events_;
    std::array<std::vector<Placed>, 32> days_;
    std::deque<std::string> summaries_;
    bool cut_ = false;
};

} // namespace dayvane::wallpaper::events
