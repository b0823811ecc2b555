#include "wallpaper/events/ical_reader.h"

#include "platform/regular_file.h"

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

namespace dayvane::wallpaper::events {

namespace {

// A calendar is a few megabytes at most; anything larger is not read.
constexpr std::size_t MaxCalendarBytes = 32 * 1024 * 1024;
constexpr time_t Day = 24 * 60 * 60;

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

// The local date and minute of a moment, by the time zone the process runs in.
std::tm Local(time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

// What one expansion needs: the month, where its events go, and the instances moved elsewhere.
struct Expansion {
    int Year;
    int Month;
    MonthEvents* Events;
    std::string Summary;
    bool Floating;
    int WholeDays; // the days a whole-day event takes; 0 for a timed one
    const std::set<time_t>* Moved;
};

void AddOnDay(Expansion& expansion, const std::tm& date, int minute) {
    if (date.tm_year + 1900 != expansion.Year || date.tm_mon + 1 != expansion.Month)
        return;
    expansion.Events->Days[static_cast<std::size_t>(date.tm_mday)].push_back(
        {minute, expansion.Summary});
}

void AddInstance(icalcomponent*, icaltime_span* span, void* data) {
    Expansion& expansion = *static_cast<Expansion*>(data);
    if (expansion.Moved != nullptr && expansion.Moved->count(span->start))
        return;
    if (expansion.WholeDays > 0) {
        // Dates stand as they are, whatever the zone: libical gives them at midnight UTC.
        for (time_t n = 0; n < expansion.WholeDays; ++n) {
            const time_t at = span->start + n * Day;
            std::tm date{};
            gmtime_r(&at, &date);
            AddOnDay(expansion, date, -1);
        }
        return;
    }
    // A floating time is the wall clock's wherever one is; libical counts it as UTC.
    const auto toDate = [&](time_t moment) {
        std::tm date{};
        if (expansion.Floating)
            gmtime_r(&moment, &date);
        else
            date = Local(moment);
        return date;
    };
    std::tm first = toDate(span->start);
    AddOnDay(expansion, first, first.tm_hour * 60 + first.tm_min);
    // Each further day the event reaches: a moment past its midnight.
    std::tm day = first;
    for (int n = 1; n < 366; ++n) {
        day.tm_mday += 1;
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        const time_t midnight = expansion.Floating ? timegm(&day) : mktime(&day);
        if (midnight >= span->end)
            break;
        AddOnDay(expansion, toDate(midnight), -1);
    }
}

// The days a whole-day event takes: to its end date, which it does not take, or for its
// duration; one without either takes its own day.
int WholeDaysOf(icalcomponent* event, const struct icaltimetype& start) {
    time_t length = 0;
    if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr)
        length = icaltime_as_timet(icalcomponent_get_dtend(event)) - icaltime_as_timet(start);
    else if (icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr)
        length = icaldurationtype_as_int(icalcomponent_get_duration(event));
    return static_cast<int>(std::clamp<time_t>(length / Day, 1, 366));
}

bool IsCancelled(icalcomponent* event) {
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

bool HasErrors(icalcomponent* event) {
    return icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY) != nullptr;
}

// The month, with a day to spare each side for the zones.
struct icaltimetype Bound(int year, int month, int dayOffset) {
    struct icaltimetype bound = icaltime_null_time();
    bound.year = year;
    bound.month = month;
    bound.day = 1 + dayOffset;
    bound.zone = icaltimezone_get_utc_timezone();
    return icaltime_normalize(bound);
}

} // namespace

void AddMonthEvents(std::string_view text, const std::string& source, int year, int month,
                    MonthEvents& events) {
    const std::string copy(text); // libical reads up to a terminating zero
    Component root(icalparser_parse_string(copy.c_str()));
    if (!root || (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT &&
                  icalcomponent_isa(root.get()) != ICAL_VEVENT_COMPONENT)) {
        events.Problems.push_back("The calendar " + source + " is not an iCalendar file");
        return;
    }
    std::vector<icalcomponent*> all;
    if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) {
        all.push_back(root.get());
    } else {
        for (icalcomponent* event =
                 icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
             event != nullptr;
             event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT))
            all.push_back(event);
    }

    // Instances moved or cancelled one by one, by their event and original start.
    std::map<std::string, std::set<time_t>> moved;
    for (icalcomponent* event : all) {
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr)
            continue;
        const struct icaltimetype original = icalcomponent_get_recurrenceid(event);
        moved[OneLine(icalcomponent_get_uid(event))].insert(
            icaltime_as_timet_with_zone(original, original.zone));
    }

    const struct icaltimetype from = Bound(year, month, -1);
    const struct icaltimetype to = Bound(year, month + 1, 1);
    int broken = 0;
    for (icalcomponent* event : all) {
        const struct icaltimetype start = icalcomponent_get_dtstart(event);
        if (HasErrors(event) || icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) {
            ++broken;
            continue;
        }
        if (IsCancelled(event))
            continue;
        const bool original =
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr;
        const auto found = moved.find(OneLine(icalcomponent_get_uid(event)));
        Expansion expansion{year,
                            month,
                            &events,
                            OneLine(icalcomponent_get_summary(event)),
                            !icaltime_is_date(start) && !icaltime_is_utc(start) &&
                                start.zone == nullptr,
                            icaltime_is_date(start) ? WholeDaysOf(event, start) : 0,
                            original && found != moved.end() ? &found->second : nullptr};
        icalcomponent_foreach_recurrence(event, from, to, AddInstance, &expansion);
    }
    if (broken > 0)
        events.Problems.push_back("The calendar " + source + " has " + std::to_string(broken) +
                                  (broken == 1 ? " event" : " events") +
                                  " that could not be read; the others are shown");
    for (std::vector<DayEvent>& day : events.Days)
        std::stable_sort(day.begin(), day.end(),
                         [](const DayEvent& a, const DayEvent& b) { return a.Minute < b.Minute; });
}

std::vector<std::string> CalendarFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (!name.starts_with('.') && name.ends_with(".ics"))
                files.push_back(folder + "/" + std::string(name));
        }
        closedir(listing);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ReadCalendar(const std::string& path, int year, int month, MonthEvents& events) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        for (const std::string& file : CalendarFilesIn(path))
            ReadCalendar(file, year, month, events);
        return;
    }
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

} // namespace dayvane::wallpaper::events
