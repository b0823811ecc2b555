// The user's calendars on the background. First the reading alone, for one month: calendars of
// 500, 5,000 and 50,000 events (4% of them repeating), in this process and through the calendar
// reader's own process, as the companion reads them, with the most memory a process that reads
// one holds; and a folder of 5,000 files of one event each, as sync tools keep one. Then whole
// sets of the background, interleaved: with a 5,000-event calendar's events read anew (cold) and
// kept from the run before (cached, as between two refreshes of an unchanged calendar), and with
// a 50,000-event calendar's read anew, against the same set without; and a refresh without
// calendars against a bare render of the page it shows.
//   calendar_bench [runs] [dayvane-wallpaper of another build, for its sets]
#include "bench/companion_runs.h"
#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "calendar/progress_bar.h"
#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One event, n, of a year of them: on a day of its month, in the working hours.
std::string Event(int n) {
    char text[512];
    const int day = 1 + n % 28, month = 1 + (n / 28) % 12;
    const bool recurring = n % 25 == 0;
    std::snprintf(text, sizeof text,
                  "BEGIN:VEVENT\r\nUID:event-%d\r\nDTSTAMP:20270101T000000Z\r\n"
                  "DTSTART:2027%02d%02dT%02d%02d00Z\r\nDTEND:2027%02d%02dT%02d%02d00Z\r\n"
                  "SUMMARY:Event number %d\r\nDESCRIPTION:\r\nLOCATION:Room %d\r\n%sEND:VEVENT\r\n",
                  n, month, day, 8 + n % 10, n % 60, month, day, 9 + n % 10, n % 60, n, n % 40,
                  recurring ? (n % 2 ? "RRULE:FREQ=WEEKLY;COUNT=40\r\n" : "RRULE:FREQ=DAILY\r\n")
                            : "");
    return text;
}

std::string Calendar(int events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane bench//EN\r\n";
    for (int n = 0; n < events; ++n)
        text += Event(n);
    return text + "END:VCALENDAR\r\n";
}

// The most memory this process has held, in kB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The most memory a fresh process holds that reads `calendar` as the reader does, in kB: this
// program again, run with --peak (a forked child would count this one's memory as its own).
long ReadingPeakKiB(const fs::path& calendar) {
    std::fflush(stdout);
    int answer[2];
    if (pipe(answer) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(answer[1], STDOUT_FILENO);
        execl("/proc/self/exe", "calendar_bench", "--peak", calendar.c_str(), nullptr);
        _exit(127);
    }
    close(answer[1]);
    char text[32] = {};
    [[maybe_unused]] const ssize_t got = read(answer[0], text, sizeof text - 1);
    close(answer[0]);
    waitpid(child, nullptr, 0);
    return std::atol(text);
}

using dayvane::bench::Median;

// The median time of `work` over `runs` runs, in ms, with the range.
dayvane::bench::Spread Time(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        const auto started = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return dayvane::bench::SpreadOf(ms);
}

// The companion the sets are timed with, its calendar reader beside it: this build's, or another
// build's to set beside it.
std::string Companion = DAYVANE_WALLPAPER_PROGRAM;

// One run of the companion in the bench's session, with a desktop whose tools do nothing.
double RunOnce(const fs::path& session, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--size", "1920x1080", "--today", "2027-03-15"});
    return dayvane::bench::RunCompanion(
        session, Companion, {{"XDG_CURRENT_DESKTOP", "KDE"}, {"QT_QPA_PLATFORM", "offscreen"}},
        arguments);
}

// Reading one calendar for March 2027, in this process and apart, and the memory it takes.
void BenchReading(const char* what, const fs::path& calendar, int runs) {
    using namespace dayvane::wallpaper::events;
    const auto read = [&] {
        MonthEvents events;
        ReadCalendar(calendar.string(), 2027, 3, events);
    };
    const auto apart = [&] {
        MonthEvents events;
        ReadCalendarApart(DAYVANE_CALENDAR_READER, calendar.string(), 2027, 3,
                          std::chrono::seconds(60), events);
    };
    const dayvane::bench::Spread here = Time(runs, read), there = Time(runs, apart);
    std::printf("%s, March 2027, %d runs: median %.1f ms (%.1f-%.1f) in process; %.1f ms "
                "(%.1f-%.1f) through the reader's own process, a process reading it holds %.1f MB "
                "at most\n",
                what, runs, here.Median, here.Least, here.Most, there.Median, there.Least,
                there.Most, static_cast<double>(ReadingPeakKiB(calendar)) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    using namespace dayvane;
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        wallpaper::events::MonthEvents events;
        wallpaper::events::ReadCalendar(argv[2], 2027, 3, events);
        std::printf("%ld\n", PeakKiB());
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (argc > 2)
        Companion = argv[2];
    const fs::path session =
        fs::temp_directory_path() / ("dayvane-calendar-bench-" + std::to_string(getpid()));
    bench::MakeSession(session);
    fs::create_directories(session / "vdir");
    for (const int events : {500, 5000, 50000}) {
        const fs::path file = session / ("calendar-" + std::to_string(events) + ".ics");
        std::ofstream(file) << Calendar(events);
        char what[128];
        std::snprintf(what, sizeof what, "%d events (%.1f MB)", events,
                      static_cast<double>(fs::file_size(file)) / (1024 * 1024));
        BenchReading(what, file, runs);
    }
    for (int n = 0; n < 5000; ++n) {
        std::ofstream(session / "vdir" / ("event-" + std::to_string(n) + ".ics"))
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane bench//EN\r\n"
            << Event(n) << "END:VCALENDAR\r\n";
    }
    BenchReading("a folder of 5,000 files of one event each", session / "vdir", runs);
    const fs::path calendar5000 = session / "calendar-5000.ics";
    const fs::path calendar50000 = session / "calendar-50000.ics";

    // The same page set with and without the calendar's events.
    for (const char* tool : {"dbus-send", "plasma-apply-wallpaperimage", "systemctl"})
        bench::AddTool(session, tool);
    calendar::GenerateInputs inputs;
    inputs.Settings.DestinationText = (session / "page.html").string();
    inputs.Settings.YearText = "2027";
    // A page of last month: the background shows this month's page either way, so that the
    // two sides differ in the events alone.
    inputs.Settings.MonthIndex = calendar::Month::February;
    inputs.Dates = {platform::ShortDateOrder::YearMonthDay, '/'};
    calendar::ProgressRange bar;
    calendar::Generate(inputs.Settings, inputs.Messages,
                       {bar, [](const auto&, const auto&) {}, {inputs.Dates, 2027}});
    std::ofstream(session / "inputs") << calendar::Serialize(inputs);
    // The calendar shown, or none.
    const auto settings = [&](const fs::path* calendar) {
        std::ofstream(session / "config" / "dayvane" / "background.conf")
            << "[General]\nShowToday=true\n[Calendars]\n1\\Path="
            << (calendar != nullptr ? *calendar : calendar5000).string()
            << "\n1\\Shown=" << (calendar != nullptr ? "true" : "false") << "\nsize=1\n";
    };
    const std::vector<std::string> set = {"--inputs", (session / "inputs").string(),
                                          inputs.Settings.DestinationText};
    // Each kind of set against the set without events of the same round.
    struct Kind {
        const char* Name;
        std::vector<double> Times, Ratios;
    };
    Kind cold{"5,000 events read anew", {}, {}},
        cached{"5,000 events kept from the run before", {}, {}},
        big{"50,000 events read anew", {}, {}};
    std::vector<double> without;
    for (int run = 0; run < runs; ++run) {
        settings(&calendar5000);
        fs::remove_all(session / "cache");
        cold.Times.push_back(RunOnce(session, set));
        cached.Times.push_back(RunOnce(session, set));
        settings(&calendar50000);
        big.Times.push_back(RunOnce(session, set));
        fs::remove_all(session / "cache");
        settings(nullptr);
        without.push_back(RunOnce(session, set));
        for (Kind* kind : {&cold, &cached, &big})
            kind->Ratios.push_back(kind->Times.back() / without.back());
    }
    std::printf("render and set at 1920x1080, %d interleaved runs: without events median %.0f ms\n",
                runs, Median(without));
    for (const Kind* kind : {&cold, &cached, &big})
        std::printf("  with %s: %.0f ms, ratio median %.2f (%.2f-%.2f)\n", kind->Name,
                    Median(kind->Times), Median(kind->Ratios),
                    *std::ranges::min_element(kind->Ratios),
                    *std::ranges::max_element(kind->Ratios));

    // The daily refresh without calendars against a bare render of the page it shows.
    const std::vector<std::string> output = {
        "--output", (session / "bare.png").string(),
        (session / "data" / "dayvane" / "month.html").string()};
    std::vector<double> refresh, bare, refreshRatios;
    for (int run = 0; run < runs; ++run) {
        refresh.push_back(RunOnce(session, {"--refresh"}));
        bare.push_back(RunOnce(session, output));
        refreshRatios.push_back(refresh.back() / bare.back());
    }
    std::printf("refresh without calendars against a bare render of its page, %d interleaved "
                "runs: %.0f ms against %.0f ms, ratio median %.2f (%.2f-%.2f)\n",
                runs, Median(refresh), Median(bare), Median(refreshRatios),
                *std::ranges::min_element(refreshRatios), *std::ranges::max_element(refreshRatios));
    fs::remove_all(session);
    return 0;
}
