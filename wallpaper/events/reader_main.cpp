// dayvane-calendar-reader: reads one calendar file or folder for a month and writes its events,
// as the events cache keeps them, to its output. The companion runs it for each calendar, so
// that a calendar that crashes or exhausts its reader takes only its own reading down, and one on
// a file system that stops answering holds up only its reader. With --key-first (as the companion
// runs it), it first says the calendar's key, and reads the calendar only once its caller says so
// on its input: an unchanged calendar is not read again.
//   dayvane-calendar-reader [--key-first] PATH YEAR MONTH
#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/events_cache.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/month_events_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace dayvane::wallpaper::events;

// Memory and processor time the reader may take. An address-sanitized build reserves far more
// address space than it uses, so there its memory is bounded by the caller's deadline alone.
void Limit() {
    const rlimit processor{ReaderProcessorSeconds, ReaderProcessorSeconds};
    setrlimit(RLIMIT_CPU, &processor);
#ifndef __SANITIZE_ADDRESS__
    const rlimit memory{ReaderMemoryBytes, ReaderMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

bool WriteAll(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t wrote = write(STDOUT_FILENO, text.data() + at, text.size() - at);
        if (wrote <= 0)
            return false;
        at += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool keyFirst = argc > 1 && std::string_view(argv[1]) == ReaderKeyFirst;
    if (keyFirst) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: dayvane-calendar-reader [--key-first] PATH YEAR MONTH\n");
        return ReaderUsage;
    }
    const int year = std::atoi(argv[2]), month = std::atoi(argv[3]);
    if (year < 1 || month < 1 || month > 12)
        return ReaderUsage;
    Limit();
    try {
        if (keyFirst) {
            std::string key;
            AppendField(key, CalendarKey(argv[1], year, month));
            if (!WriteAll(key))
                return 1;
            char go = 0;
            ssize_t got = 0;
            do {
                got = read(STDIN_FILENO, &go, 1);
            } while (got < 0 && errno == EINTR);
            if (got != 1 || go != ReaderGoOn)
                return 0; // what its caller keeps stands
        }
        MonthEvents events;
        ReadCalendar(argv[1], year, month, events);
        std::string text;
        AppendMonthEvents(text, events);
        return WriteAll(text) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return ReaderOutOfMemory;
    }
}
