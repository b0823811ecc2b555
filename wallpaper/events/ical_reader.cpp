#include "wallpaper/events/ical_reader.h"

#include "platform/regular_file.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_scan.h"
#include "wallpaper/events/occurrences.h"
#include "wallpaper/events/time_zones.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace dayvane::wallpaper::events {

namespace {

// A calendar is a few megabytes at most; anything larger is not read.
constexpr std::size_t MaxCalendarBytes = 32 * 1024 * 1024;
constexpr Moment Day = 24 * 60 * 60;

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

std::string OneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return line;
}

int DateNumber(Moment moment) {
    std::tm date{};
    gmtime_r(&moment, &date);
    return (date.tm_year + 1900) * 10000 + (date.tm_mon + 1) * 100 + date.tm_mday;
}

// The month as moments, a day and more to spare each side for the zones.
struct Window {
    int Year;
    int Month;
    Moment From;
    Moment To;

    Window(int year, int month) : Year(year), Month(month) {
        std::tm first{};
        first.tm_year = year - 1900;
        first.tm_mon = month - 1;
        first.tm_mday = 1;
        From = timegm(&first) - 2 * Day;
        first.tm_mon += 1;
        To = timegm(&first) + 2 * Day;
    }

    // Whether an event could touch the month, by the dates it names alone; true where unsure.
    bool MayHold(const ScannedEvent& event) const {
        if (event.Recurring || !event.RecurrenceId.empty() || event.StartDate == 0)
            return true;
        if (event.StartDate >= DateNumber(To))
            return false;
        const int end = event.EndDate != 0 ? event.EndDate : event.StartDate;
        return event.HasDuration || end >= DateNumber(From);
    }
};

// What one calendar text gave besides its events: counts for its problems.
struct Tally {
    int Unreadable = 0;
    int RecurrenceUnreadable = 0;
    int TooLong = 0;
    bool Crowded = false;
};

// Puts one occurrence on the days of the month it takes.
class Placer {
public:
    Placer(const Window& window, MonthEvents& events) : window_(window), events_(events) {}

    // Each day in start order, with no more than MaxEventsPerDay; whether any had more.
    bool Finish() {
        for (std::vector<DayEvent>& day : events_.Days) {
            cut_ = cut_ || day.size() > MaxEventsPerDay;
            KeepEarliest(day);
        }
        return cut_;
    }

    void Place(Occurrences::Kind kind, Moment start, Moment length, const std::string& summary) {
        if (kind == Occurrences::Kind::Date) {
            // Dates stand as they are, whatever the zone.
            const Moment days = std::clamp<Moment>(length / Day, 1, 366);
            for (Moment n = 0; n < days; ++n) {
                const Moment at = start + n * Day;
                std::tm date{};
                gmtime_r(&at, &date);
                Add(date, -1, summary);
            }
            return;
        }
        // A floating time is the wall clock's wherever one is.
        const bool floating = kind == Occurrences::Kind::Floating;
        const auto toDate = [floating](Moment moment) {
            std::tm date{};
            if (floating)
                gmtime_r(&moment, &date);
            else
                localtime_r(&moment, &date);
            return date;
        };
        const std::tm first = toDate(start);
        Add(first, first.tm_hour * 60 + first.tm_min, summary);
        // Each further day the event reaches: a moment past its midnight.
        std::tm day = first;
        for (int n = 1; n < 367; ++n) {
            day.tm_mday += 1;
            day.tm_hour = day.tm_min = day.tm_sec = 0;
            day.tm_isdst = -1;
            const Moment midnight = floating ? timegm(&day) : mktime(&day);
            if (midnight >= start + length)
                break;
            Add(toDate(midnight), -1, summary);
        }
    }

private:
    void Add(const std::tm& date, int minute, const std::string& summary) {
        if (date.tm_year + 1900 != window_.Year || date.tm_mon + 1 != window_.Month)
            return;
        std::vector<DayEvent>& day = events_.Days[static_cast<std::size_t>(date.tm_mday)];
        day.push_back({minute, summary});
        // A day's text shows a few dozen events at most: keep the earliest, a bounded number.
        if (day.size() >= 4 * MaxEventsPerDay) {
            KeepEarliest(day);
            cut_ = true;
        }
    }

    const Window& window_;
    MonthEvents& events_;
    bool cut_ = false;
};

// A change to a series from one instance on (RANGE=THISANDFUTURE).
struct FromThisOn {
    Moment Original;
    Moment Shift;
    Moment Length;
    std::string Summary;
    bool Cancelled;
};

bool IsCancelled(icalcomponent* event) {
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

// The summary, or `otherwise` where there is none; no more of it than a day's text shows.
std::string SummaryOf(icalcomponent* event, const std::string& otherwise = "") {
    if (icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY) == nullptr)
        return otherwise;
    return std::string(Leading(OneLine(icalcomponent_get_summary(event)), MaxDayCharacters));
}

Component Parsed(const ScannedEvent& event) {
    return Component(icalparser_parse_string(event.Text.c_str()));
}

// The latest revision first: highest SEQUENCE, then latest DTSTAMP.
bool Later(const ScannedEvent& a, const ScannedEvent& b) {
    return a.Sequence != b.Sequence ? a.Sequence > b.Sequence : a.Stamp > b.Stamp;
}

// One UID's events: a series or single event, and its instances changed one by one or from one
// on, each in its latest revision.
class Series {
public:
    Series(TimeZones& zones, const Window& window, Placer& placer, Tally& tally)
        : zones_(zones), window_(window), placer_(placer), tally_(tally) {}

    void Show(const std::vector<const ScannedEvent*>& revisions) {
        const ScannedEvent* master = nullptr;
        std::map<std::string, const ScannedEvent*> changes; // by RECURRENCE-ID
        for (const ScannedEvent* event : revisions) {
            const ScannedEvent*& kept =
                event->RecurrenceId.empty() ? master : changes[event->RecurrenceId];
            if (kept == nullptr || Later(*event, *kept))
                kept = event;
        }
        if (master == nullptr) {
            // Changed instances of a series this calendar does not hold (an invitation to one).
            for (const auto& change : changes)
                ShowAlone(Parsed(*change.second).get());
            return;
        }
        const Component series = Parsed(*master);
        if (!series) {
            ++tally_.Unreadable;
            return;
        }
        if (IsCancelled(series.get()))
            return;
        const icaltimezone* frame = FrameOf(series.get(), zones_);
        const std::string summary = SummaryOf(series.get());

        std::set<Moment> replaced;
        std::vector<FromThisOn> fromThisOn;
        for (const auto& [id, change] : changes) {
            const Component changed = Parsed(*change);
            icalproperty* recurrenceId =
                changed
                    ? icalcomponent_get_first_property(changed.get(), ICAL_RECURRENCEID_PROPERTY)
                    : nullptr;
            if (recurrenceId == nullptr) {
                ++tally_.Unreadable;
                continue;
            }
            const Moment original =
                MomentOf(recurrenceId, icalproperty_get_recurrenceid(recurrenceId), zones_, frame);
            if (change->ThisAndFuture) {
                const Occurrences own = OccurrencesOf(changed.get(), zones_, 0, 0);
                if (!own.Readable) {
                    ++tally_.Unreadable;
                    continue;
                }
                fromThisOn.push_back({original, own.Start - original, own.Length,
                                      SummaryOf(changed.get(), summary),
                                      IsCancelled(changed.get())});
            } else {
                replaced.insert(original);
                ShowAlone(changed.get(), summary);
            }
        }
        std::sort(fromThisOn.begin(), fromThisOn.end(),
                  [](const FromThisOn& a, const FromThisOn& b) { return a.Original < b.Original; });

        // The instances that may show in the month once moved.
        Moment earliest = 0, latest = 0;
        for (const FromThisOn& change : fromThisOn) {
            earliest = std::min(earliest, change.Shift - change.Length);
            latest = std::max(latest, change.Shift);
        }
        const Moment length = LengthOf(series.get(), zones_);
        const Occurrences found =
            OccurrencesOf(series.get(), zones_, window_.From - length - std::max<Moment>(latest, 0),
                          window_.To - std::min<Moment>(earliest, 0));
        Count(found);
        for (const auto& [at, ownLength] : found.Starts) {
            if (replaced.count(at))
                continue;
            const auto change = std::upper_bound(
                fromThisOn.begin(), fromThisOn.end(), at,
                [](Moment moment, const FromThisOn& c) { return moment < c.Original; });
            if (change == fromThisOn.begin())
                placer_.Place(found.Of, at, ownLength, summary);
            else if (!std::prev(change)->Cancelled)
                placer_.Place(found.Of, at + std::prev(change)->Shift, std::prev(change)->Length,
                              std::prev(change)->Summary);
        }
    }

private:
    // An event by itself: a single one, or a changed instance, named `summary` where it has no
    // name of its own.
    void ShowAlone(icalcomponent* event, const std::string& summary = "") {
        if (event == nullptr) {
            ++tally_.Unreadable;
            return;
        }
        if (IsCancelled(event))
            return;
        const Occurrences found =
            OccurrencesOf(event, zones_, window_.From - LengthOf(event, zones_), window_.To);
        Count(found);
        for (const auto& [at, length] : found.Starts)
            placer_.Place(found.Of, at, length, SummaryOf(event, summary));
    }

    void Count(const Occurrences& found) {
        tally_.Unreadable += found.Readable ? 0 : 1;
        tally_.RecurrenceUnreadable += found.RecurrenceUnreadable ? 1 : 0;
        tally_.TooLong += found.TooLong ? 1 : 0;
        tally_.Crowded = tally_.Crowded || found.Crowded;
    }

    TimeZones& zones_;
    const Window& window_;
    Placer& placer_;
    Tally& tally_;
};

// "3 events whose ... their", "1 event whose ... its".
std::string Events(int count, const std::string& whose, const std::string& then) {
    return std::to_string(count) + (count == 1 ? " event " : " events ") + whose + "; " +
           (count == 1 ? "its " : "their ") + then;
}

void SayProblems(const std::string& source, const Tally& tally, const TimeZones& zones,
                 MonthEvents& events) {
    const std::string calendar = "The calendar " + source;
    if (tally.Unreadable > 0)
        events.Problems.push_back(calendar + " has " + std::to_string(tally.Unreadable) +
                                  (tally.Unreadable == 1 ? " event" : " events") +
                                  " that could not be read; the others are shown");
    if (tally.RecurrenceUnreadable > 0)
        events.Problems.push_back(calendar + " has " +
                                  Events(tally.RecurrenceUnreadable,
                                         "whose repetition could not be read",
                                         "first day is shown"));
    if (tally.TooLong > 0)
        events.Problems.push_back(
            calendar + " has " +
            Events(tally.TooLong, "repeating too often to follow", "first day is shown"));
    if (!zones.Unknown().empty()) {
        std::string names;
        for (const std::string& name : zones.Unknown())
            names += (names.empty() ? "" : ", ") + OneLine(name.c_str());
        events.Problems.push_back(calendar + " names time zones it does not describe (" + names +
                                  "); their times are shown as written");
    }
}

} // namespace

void AddMonthEvents(std::string_view text, const std::string& source, int year, int month,
                    MonthEvents& events) {
    const ScannedCalendar scanned = ScanCalendar(text);
    if (!scanned.IsCalendar) {
        events.Problems.push_back("The calendar " + source + " is not an iCalendar file");
        return;
    }
    if (scanned.Deepest > MaxNesting) {
        events.Problems.push_back("The calendar " + source + " nests its parts " +
                                  std::to_string(scanned.Deepest) +
                                  " deep, more than any calendar does, and is left out");
        return;
    }
    const Window window(year, month);
    // Each UID's events together, in the order the calendar gives them; one without a UID alone.
    std::unordered_map<std::string, std::vector<const ScannedEvent*>> byUid;
    std::vector<std::vector<const ScannedEvent*>> groups;
    for (const ScannedEvent& event : scanned.Events) {
        if (event.Uid.empty()) {
            groups.push_back({&event});
            continue;
        }
        auto [group, added] = byUid.try_emplace(event.Uid);
        if (added)
            groups.emplace_back();
        group->second.push_back(&event);
    }
    TimeZones zones(scanned.Zones);
    Tally tally{scanned.Unfinished, 0, 0};
    Placer placer(window, events);
    Series series(zones, window, placer, tally);
    std::size_t next = 0;
    for (const ScannedEvent& event : scanned.Events) {
        const std::vector<const ScannedEvent*>& group =
            event.Uid.empty() ? groups[next++] : byUid[event.Uid];
        if (group.empty() || group.front() != &event)
            continue; // shown with the first of its UID
        if (std::any_of(group.begin(), group.end(),
                        [&](const ScannedEvent* e) { return window.MayHold(*e); }))
            series.Show(group);
    }
    SayProblems(source, tally, zones, events);
    if (placer.Finish() || tally.Crowded)
        events.Problems.push_back("The calendar " + source + " has more than " +
                                  std::to_string(MaxEventsPerDay) + " events on a day; " +
                                  std::to_string(MaxEventsPerDay) + " of them are shown");
}

std::vector<std::string> CalendarFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with('.') || !name.ends_with(".ics"))
                continue;
            std::string file = folder + "/" + std::string(name);
            // Regular files alone: a folder named *.ics, or a link to one, is not followed.
            struct stat status {};
            if (entry->d_type == DT_REG ||
                ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                 stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)))
                files.push_back(std::move(file));
        }
        closedir(listing);
    }
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

void ReadCalendarFile(const std::string& path, int year, int month, MonthEvents& events) {
    const platform::RegularFileContent content = platform::ReadRegularFile(path, MaxCalendarBytes);
    using Outcome = platform::RegularFileContent::Outcome;
    if (content.Result != Outcome::Read) {
        const std::string why = content.Result == Outcome::NotRegular ? "it is not a regular file"
                                : content.Result == Outcome::TooLarge
                                    ? "it is larger than a calendar can be"
                                    : std::strerror(content.Errno);
        events.Problems.push_back("The calendar " + path + " cannot be read: " + why);
        return;
    }
    AddMonthEvents(content.Text, path, year, month, events);
}

} // namespace

void ReadCalendar(const std::string& path, int year, int month, MonthEvents& events) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        for (const std::string& file : CalendarFilesIn(path))
            ReadCalendarFile(file, year, month, events);
    } else {
        ReadCalendarFile(path, year, month, events);
    }
}

} // namespace dayvane::wallpaper::events
