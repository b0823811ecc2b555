#pragma once

#include "wallpaper/events/month_events.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/resource.h>

// Each calendar is read by a process of its own, dayvane-calendar-reader, with a budget of time
// and memory: a calendar that is too big, too slow, or crashes its reader is named with the
// reason and left out, and the run and the other calendars go on. The reader alone touches the
// calendar's files, its status as much as its bytes: a calendar on a file system that stops
// answering holds up that process only, which its caller leaves behind once its time is up.
namespace dayvane::wallpaper::events {

// What the reader may take: it limits its own memory and processor time (the latter well past
// any caller's wait, for a reader whose caller is gone); its caller waits for it no longer than
// it was given.
constexpr std::size_t ReaderMemoryBytes = 512 * 1024 * 1024;
constexpr rlim_t ReaderProcessorSeconds = 60;

// The reader's exit codes besides 0.
constexpr int ReaderUsage = 2;
constexpr int ReaderOutOfMemory = 3;

// What the reader and its caller say to each other, over its standard input and output, when it
// is started with ReaderKeyFirst before its arguments: the reader first gives the calendar's key
// (CalendarKey) as a field; then its caller sends ReaderGoOn for the month's events, or closes its
// end where what it keeps under that key stands. Without it, the reader gives the events alone.
constexpr std::string_view ReaderKeyFirst = "--key-first";
constexpr char ReaderGoOn = 'r';

// What one reading of a calendar gave.
struct CalendarAnswer {
    enum class Outcome {
        Read,      // Events holds what it gave, problems included, to keep under Key
        Unchanged, // the calendar is as it was under the key kept: what is kept stands
        OutOfTime, // it did not answer in its time: Why says so
        Failed,    // the reader could not be started: Why says why
    };
    Outcome Result = Outcome::Failed;
    // The calendar's files as they stood, where the reader said before it ended; empty where the
    // calendar cannot be looked at, which is then read each time.
    std::string Key;
    MonthEvents Events;
    std::string Why; // after "The calendar PATH ", for OutOfTime and Failed
};

// Asks the program `reader` for the events of the calendar file or folder at `path` for `year`
// `month`, as ReadCalendar reads them, within `time`; `keptKey` is the key under which the caller
// keeps an earlier reading (empty for none). Never waits past `time` for a reader that does not
// end, killed or not.
CalendarAnswer AskReader(const std::string& reader, const std::string& path, int year, int month,
                         std::chrono::milliseconds time, const std::string& keptKey);

// Adds what AskReader gives with no reading kept to `events`, each problem ending ", and is left
// out". False where the reading ran out of time or could not start: another try may do better.
bool ReadCalendarApart(const std::string& reader, const std::string& path, int year, int month,
                       std::chrono::milliseconds time, MonthEvents& events);

} // namespace dayvane::wallpaper::events
