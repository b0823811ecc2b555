// The user's calendars on the background: reading and expanding a calendar of 5,000 events,
// 200 of them recurring, for one month (time and the memory it takes); then whole sets of the
// background, interleaved: with that calendar's events, read anew (cold) and kept from the run
// before (cached, as between two refreshes of an unchanged calendar), against the same set
// without; and a refresh without calendars against a bare render of the page it shows.
//   calendar_bench [runs]
#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "calendar/progress_bar.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/ical_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BigCalendar() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane bench//EN\r\n";
    char line[256];
    for (int n = 0; n < 5000; ++n) {
        const int day = 1 + n % 28, month = 1 + (n / 28) % 12;
        const bool recurring = n < 200;
        std::snprintf(
            line, sizeof line,
            "BEGIN:VEVENT\r\nUID:event-%d\r\nDTSTAMP:20270101T000000Z\r\n"
            "DTSTART:2027%02d%02dT%02d%02d00Z\r\nDTEND:2027%02d%02dT%02d%02d00Z\r\n"
            "SUMMARY:Event number %d\r\n%sEND:VEVENT\r\n",
            n, month, day, 8 + n % 10, n % 60, month, day, 9 + n % 10, n % 60, n,
            recurring ? (n % 2 ? "RRULE:FREQ=WEEKLY;COUNT=40\r\n" : "RRULE:FREQ=DAILY\r\n") : "");
        text += line;
    }
    return text + "END:VCALENDAR\r\n";
}

// The most memory this process has held so far, in kB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The memory reading the calendar takes at its most, in a process of its own.
long ReadingPeakKiB(const fs::path& calendar) {
    std::fflush(stdout);
    int report[2];
    if (pipe(report) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const long before = PeakKiB();
        dayvane::wallpaper::events::MonthEvents events;
        dayvane::wallpaper::events::ReadCalendar(calendar.string(), 2027, 3, events);
        const long grown = PeakKiB() - before;
        [[maybe_unused]] const ssize_t written = write(report[1], &grown, sizeof grown);
        _exit(0);
    }
    long grown = -1;
    close(report[1]);
    [[maybe_unused]] const ssize_t got = read(report[0], &grown, sizeof grown);
    close(report[0]);
    waitpid(child, nullptr, 0);
    return grown;
}

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of the companion in a session of its own, with a desktop whose tool does nothing.
double RunOnce(const fs::path& session, std::vector<std::string> arguments) {
    std::fflush(stdout);
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_STATE_HOME", "state"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"}})
            setenv(name, (session / folder).c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
        setenv("PATH", ((session / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        arguments.insert(arguments.begin(),
                         {"dayvane-wallpaper", "--size", "1920x1080", "--today", "2027-03-15"});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(DAYVANE_WALLPAPER_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dayvane-wallpaper failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

} // namespace

int main(int argc, char** argv) {
    using namespace dayvane;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path session =
        fs::temp_directory_path() / ("dayvane-calendar-bench-" + std::to_string(getpid()));
    for (const char* folder : {"config/dayvane", "data", "state", "runtime", "bin"})
        fs::create_directories(session / folder);
    const fs::path calendarFile = session / "big.ics";
    std::ofstream(calendarFile) << BigCalendar();

    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        const auto started = Clock::now();
        wallpaper::events::MonthEvents events;
        wallpaper::events::ReadCalendar(calendarFile.string(), 2027, 3, events);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::printf("5,000 events, 200 recurring, expanded for March 2027, %d runs: median %.1f ms "
                "(%.1f-%.1f), at most %.1f MB more memory while reading\n",
                runs, Median(ms), *std::ranges::min_element(ms), *std::ranges::max_element(ms),
                static_cast<double>(ReadingPeakKiB(calendarFile)) / 1024);

    // The same page set with and without the calendar's events.
    std::ofstream(session / "bin" / "plasma-apply-wallpaperimage") << "#!/bin/sh\nexit 0\n";
    std::ofstream(session / "bin" / "systemctl") << "#!/bin/sh\nexit 0\n";
    fs::permissions(session / "bin" / "plasma-apply-wallpaperimage", fs::perms::owner_all);
    fs::permissions(session / "bin" / "systemctl", fs::perms::owner_all);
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
    const auto settings = [&](bool withEvents) {
        std::ofstream(session / "config" / "dayvane" / "background.conf")
            << "[General]\nShowToday=true\n[Calendars]\n1\\Path=" << calendarFile.string()
            << "\n1\\Shown=" << (withEvents ? "true" : "false") << "\nsize=1\n";
    };
    const std::vector<std::string> set = {"--inputs", (session / "inputs").string(),
                                          inputs.Settings.DestinationText};
    std::vector<double> cold, cached, without, coldRatios, cachedRatios;
    for (int run = 0; run < runs; ++run) {
        settings(true);
        fs::remove_all(session / "cache");
        cold.push_back(RunOnce(session, set));
        cached.push_back(RunOnce(session, set));
        settings(false);
        without.push_back(RunOnce(session, set));
        coldRatios.push_back(cold.back() / without.back());
        cachedRatios.push_back(cached.back() / without.back());
    }
    std::printf("render and set at 1920x1080, %d interleaved runs: without events median %.0f ms; "
                "with the events read anew %.0f ms, ratio median %.2f (%.2f-%.2f); with the "
                "events kept from the run before %.0f ms, ratio median %.2f (%.2f-%.2f)\n",
                runs, Median(without), Median(cold), Median(coldRatios),
                *std::ranges::min_element(coldRatios), *std::ranges::max_element(coldRatios),
                Median(cached), Median(cachedRatios), *std::ranges::min_element(cachedRatios),
                *std::ranges::max_element(cachedRatios));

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
