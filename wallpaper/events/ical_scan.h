#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A first pass over an iCalendar text, in one sweep and without a parse tree: it finds the events
// and time zones of every VCALENDAR in it and keeps, of each event, only the properties that bear
// on when it happens and what it is called. What else an event holds (descriptions, attendees,
// alarms, attachments, unknown or malformed properties) cannot make it unreadable, and a large
// calendar is never held parsed whole.
namespace dayvane::wallpaper::events {

struct ScannedEvent {
    std::string Uid;
    std::string RecurrenceId; // the raw value; empty for a series or a single event
    bool ThisAndFuture = false;
    long long Sequence = 0;
    long long Stamp = 0;    // DTSTAMP (UTC) as yyyymmddhhmmss; 0 where it is not one
    bool Recurring = false; // has RRULE or RDATE
    // The dates DTSTART and DTEND name, as yyyymmdd; 0 where unknown.
    int StartDate = 0;
    int EndDate = 0;
    bool HasDuration = false;
    // The event's own lines in the text scanned, read again (EventText) for the few events that
    // may reach the month: most of a large calendar is never copied.
    std::string_view Lines;
};

struct ScannedCalendar {
    bool IsCalendar = false;                  // a VCALENDAR or a bare VEVENT was found
    int Deepest = 0;                          // the deepest nesting of components
    std::deque<ScannedEvent> Events;          // never moved as they are found
    std::map<std::string, std::string> Zones; // each VTIMEZONE's text by its TZID
    int Unfinished = 0;                       // events cut off by the end of the text
};

// The deepest nesting any calendar program writes is four (VCALENDAR, VTIMEZONE, STANDARD, and
// a property's own); past this a calendar is hostile or broken.
constexpr int MaxNesting = 32;

// A property line longer than this is cut (a summary) or left out (anything else): libical's
// line reading grows with the square of a line's length.
constexpr std::size_t MaxKeptLine = 64 * 1024;

// The events and zones of `text`, which the events' Lines name: it must outlive them.
ScannedCalendar ScanCalendar(std::string_view text);

// The event as libical reads it: BEGIN:VEVENT, the lines that bear on when it happens and what
// it is called unfolded, END:VEVENT.
std::string EventText(const ScannedEvent& event);

// The value of a property line: what follows the first colon outside quotes.
std::string_view ValueOf(std::string_view line);

} // namespace dayvane::wallpaper::events
