// dayvane-calendar-reader: reads one calendar file or folder for a month and writes its events,
// as the events cache keeps them, to its output. The companion runs it for each calendar, so
// that a calendar that crashes or exhausts its reader takes only its own reading down.
//   dayvane-calendar-reader PATH YEAR MONTH
#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/month_events_text.h"

#include <cstdio>
#include <cstdlib>
#include <new>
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: dayvane-calendar-reader PATH YEAR MONTH\n");
        return ReaderUsage;
    }
    const int year = std::atoi(argv[2]), month = std::atoi(argv[3]);
    if (year < 1 || month < 1 || month > 12)
        return ReaderUsage;
    Limit();
    try {
        MonthEvents events;
        ReadCalendar(argv[1], year, month, events);
        std::string text;
        AppendMonthEvents(text, events);
        return WriteAll(text) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        return ReaderOutOfMemory;
    }
}
