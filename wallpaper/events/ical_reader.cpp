#include "wallpaper/events/ical_reader.h"

#include "platform/regular_file.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_scan.h"
#include "wallpaper/events/month_placer.h"
#include "wallpaper/events/occurrences.h"
#include "wallpaper/events/time_zones.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unordered_map>

namespace dayvane::wallpaper::events {

namespace {

// A calendar is a few megabytes at most; anything larger is not read.
constexpr std::size_t MaxCalendarBytes = 32 * 1024 * 1024;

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

// What one calendar text gave besides its events: counts for its problems.
struct Tally {
    int Unreadable = 0;
    int RecurrenceUnreadable = 0;
    int TooLong = 0;
    bool Crowded = false;
};

// A change to a series from one instance on (RANGE=THISANDFUTURE).
struct FromThisOn {
    Moment Original;
    Moment Shift;
    Moment Length;
    const std::string* Summary;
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
    return Component(icalparser_parse_string(EventText(event).c_str()));
}

// The latest revision first: highest SEQUENCE, then latest DTSTAMP.
bool Later(const ScannedEvent& a, const ScannedEvent& b) {
    return a.Sequence != b.Sequence ? a.Sequence > b.Sequence : a.Stamp > b.Stamp;
}

// Of one UID's events, the latest revision of the series (or single event) and of each instance
// changed by a RECURRENCE-ID.
struct LatestRevisions {
    const ScannedEvent* Series = nullptr;
    std::map<std::string, const ScannedEvent*> Changes; // by RECURRENCE-ID

    explicit LatestRevisions(std::span<const ScannedEvent* const> revisions) {
        for (const ScannedEvent* event : revisions) {
            const ScannedEvent*& kept =
                event->RecurrenceId.empty() ? Series : Changes[event->RecurrenceId];
            if (kept == nullptr || Later(*event, *kept))
                kept = event;
        }
    }
};

// What a series' changed instances do to it: the instances replaced one by one (each shown by
// itself), and the changes from one instance on, in the order of their originals.
struct SeriesChanges {
    InstanceNames Replaced;
    std::vector<FromThisOn> Onward;
};

// One UID's events: a series or single event, and its instances changed one by one or from one
// on, each in its latest revision.
class Series {
public:
    Series(TimeZones& zones, const Window& window, Placer& placer, Tally& tally)
        : zones_(zones), window_(window), placer_(placer), tally_(tally) {}

    void Show(std::span<const ScannedEvent* const> revisions) {
        const LatestRevisions latest(revisions);
        if (latest.Series == nullptr) {
            // Changed instances of a series this calendar does not hold (an invitation to one):
            // each is the one instance it names, whatever rule it carries; a change from this
            // instance on follows its own rule, the only one there is to follow.
            for (const auto& change : latest.Changes)
                ShowAlone(Parsed(*change.second).get(), change.second->ThisAndFuture);
            return;
        }
        const Component series = Parsed(*latest.Series);
        if (!series) {
            ++tally_.Unreadable;
            return;
        }
        if (IsCancelled(series.get()))
            return;
        const EventClock clock = ClockOf(series.get(), zones_);
        const std::string* summary = placer_.Summary(SummaryOf(series.get()));
        const SeriesChanges changes = ReadChanges(latest, clock, summary);
        ShowInstances(series.get(), clock, changes, summary);
    }

private:
    // Reads each changed instance, showing those changed one by one.
    SeriesChanges ReadChanges(const LatestRevisions& latest, const EventClock& clock,
                              const std::string* summary) {
        SeriesChanges changes;
        for (const auto& [id, change] : latest.Changes) {
            const Component changed = Parsed(*change);
            icalproperty* recurrenceId =
                changed
                    ? icalcomponent_get_first_property(changed.get(), ICAL_RECURRENCEID_PROPERTY)
                    : nullptr;
            if (recurrenceId == nullptr) {
                ++tally_.Unreadable;
                continue;
            }
            const InstanceName original =
                NameOf(recurrenceId, icalproperty_get_recurrenceid(recurrenceId), zones_, clock);
            if (change->ThisAndFuture) {
                AddFromThisOn(changed.get(), StartNamed(original, clock), summary, changes.Onward);
            } else {
                changes.Replaced.Add(original);
                ShowChanged(changed.get(), summary);
            }
        }
        std::sort(changes.Onward.begin(), changes.Onward.end(),
                  [](const FromThisOn& a, const FromThisOn& b) { return a.Original < b.Original; });
        return changes;
    }

    void AddFromThisOn(icalcomponent* changed, Moment original, const std::string* summary,
                       std::vector<FromThisOn>& fromThisOn) {
        const Occurrences own = OccurrencesOf(changed, zones_, 0, 0, Repeats::Ignored);
        if (!own.Readable) {
            ++tally_.Unreadable;
            return;
        }
        fromThisOn.push_back({original, own.Start - original, own.Length,
                              placer_.Summary(SummaryOf(changed, *summary)), IsCancelled(changed)});
    }

    // The series' instances that reach the month, as its changes leave them.
    void ShowInstances(icalcomponent* series, const EventClock& clock, const SeriesChanges& changes,
                       const std::string* summary) {
        // The instances that may show in the month once moved.
        Moment earliest = 0, latest = 0;
        for (const FromThisOn& change : changes.Onward) {
            earliest = std::min(earliest, change.Shift - change.Length);
            latest = std::max(latest, change.Shift);
        }
        const Occurrences found =
            OccurrencesOf(series, zones_, window_.From - LengthOf(series, zones_) - latest,
                          window_.To - earliest);
        Count(found);
        for (const auto& [at, length] : found.Starts) {
            if (!changes.Replaced.Name(at, clock))
                PlaceInstance(found.Clock.Of, at, length, summary, changes.Onward);
        }
    }

    // An instance as the last change from one instance on before it has it.
    void PlaceInstance(Occurrences::Kind kind, Moment at, Moment length, const std::string* summary,
                       const std::vector<FromThisOn>& fromThisOn) {
        const auto after = std::upper_bound(
            fromThisOn.begin(), fromThisOn.end(), at,
            [](Moment moment, const FromThisOn& change) { return moment < change.Original; });
        if (after == fromThisOn.begin())
            placer_.Place(kind, at, length, summary);
        else if (const FromThisOn& change = *std::prev(after); !change.Cancelled)
            placer_.Place(kind, at + change.Shift, change.Length, change.Summary);
    }

    // An instance changed by itself: its own DTSTART, whatever rule it carries (RFC 5545
    // 3.8.4.4), named `summary` where it has no name of its own.
    void ShowChanged(icalcomponent* event, const std::string* summary) {
        Show(event, *summary, Repeats::Ignored);
    }

    // An event by itself: a single one, or a changed instance whose series is not here.
    void ShowAlone(icalcomponent* event, bool followsItsRule = true) {
        Show(event, "", followsItsRule ? Repeats::Followed : Repeats::Ignored);
    }

    void Show(icalcomponent* event, const std::string& summary, Repeats repeats) {
        if (event == nullptr) {
            ++tally_.Unreadable;
            return;
        }
        if (IsCancelled(event))
            return;
        const Occurrences found = OccurrencesOf(
            event, zones_, window_.From - LengthOf(event, zones_), window_.To, repeats);
        Count(found);
        if (found.Starts.empty())
            return;
        const std::string* own = placer_.Summary(SummaryOf(event, summary));
        for (const auto& [at, length] : found.Starts)
            placer_.Place(found.Clock.Of, at, length, own);
    }

    void Count(const Occurrences& found) {
        tally_.Unreadable += found.Readable ? 0 : 1;
        tally_.RecurrenceUnreadable += found.RecurrenceUnreadable ? 1 : 0;
        tally_.TooLong += found.TooLong ? 1 : 0;
        tally_.Crowded = tally_.Crowded ||
                         std::any_of(found.Crowded.begin(), found.Crowded.end(), [&](Moment at) {
                             return placer_.InMonth(found.Clock.Of, at);
                         });
    }

    TimeZones& zones_;
    const Window& window_;
    Placer& placer_;
    Tally& tally_;
};

// Each UID's events together, in the order the calendar first gives them; an event without a
// UID (which the standard requires, but real files omit) alone. One list of them all, each
// group's span in it.
class ByUid {
public:
    explicit ByUid(const std::deque<ScannedEvent>& events) {
        std::unordered_map<std::string_view, std::uint32_t> groupOf;
        groupOf.reserve(events.size());
        std::vector<std::uint32_t> group;
        group.reserve(events.size());
        std::vector<std::uint32_t> sizes;
        for (const ScannedEvent& event : events) {
            const auto [found, added] =
                event.Uid.empty()
                    ? std::pair{groupOf.end(), true}
                    : groupOf.try_emplace(event.Uid, static_cast<std::uint32_t>(sizes.size()));
            const std::uint32_t at =
                found == groupOf.end() ? static_cast<std::uint32_t>(sizes.size()) : found->second;
            if (added)
                sizes.push_back(0);
            ++sizes[at];
            group.push_back(at);
        }
        starts_.assign(sizes.size() + 1, 0);
        for (std::size_t n = 0; n < sizes.size(); ++n)
            starts_[n + 1] = starts_[n] + sizes[n];
        std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
        events_.resize(events.size());
        std::size_t n = 0;
        for (const ScannedEvent& event : events)
            events_[filled[group[n++]]++] = &event;
    }

    std::size_t Size() const { return starts_.size() - 1; }
    std::span<const ScannedEvent* const> operator[](std::size_t group) const {
        return {events_.data() + starts_[group], events_.data() + starts_[group + 1]};
    }

private:
    std::vector<const ScannedEvent*> events_;
    std::vector<std::uint32_t> starts_;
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
    TimeZones zones(scanned.Zones);
    Tally tally{scanned.Unfinished, 0, 0};
    Placer placer(window, events);
    Series series(zones, window, placer, tally);
    const ByUid groups(scanned.Events);
    for (std::size_t n = 0; n < groups.Size(); ++n) {
        const std::span<const ScannedEvent* const> group = groups[n];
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
