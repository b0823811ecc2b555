// dayvane-wallpaper --output: the time from starting the program to its image being written,
// and its peak memory, for a full-HD screen at scale 1 and 2. Each run is a process of its own;
// the engine's helper processes are counted apart, as the largest of them.
//   wallpaper_bench [runs]
#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "platform/date_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::string WritePage(const std::filesystem::path& folder) {
    using namespace dayvane;
    calendar::CalendarSettings settings;
    settings.DestinationText = (folder / "february.html").string();
    settings.YearText = "2015";
    settings.MonthIndex = calendar::Month::February;
    calendar::DayMessages messages;
    messages.Append(14, "Dentist at 10<BR>");
    calendar::ProgressRange bar;
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    calendar::Generate(settings, messages, {bar, [](const auto&, const auto&) {}, dates});
    return settings.DestinationText;
}

struct Run {
    double Ms;
    long PeakKiB;
};

Run RenderOnce(const std::string& page, const std::string& image, const char* scale) {
    std::fflush(stdout); // or the child would print it again
    const long long started = MonotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_SCALE_FACTOR", scale, 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(DAYVANE_WALLPAPER_PROGRAM, "dayvane-wallpaper", "--output", image.c_str(), "--size",
              "1920x1080", "--today", "2015-02-10", page.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dayvane-wallpaper failed\n");
        std::exit(1);
    }
    return {static_cast<double>(MonotonicNs() - started) / 1e6, usage.ru_maxrss};
}

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const auto folder = std::filesystem::temp_directory_path() / "dayvane-wallpaper-bench";
    std::filesystem::create_directories(folder);
    const std::string page = WritePage(folder);
    for (const char* scale : {"1", "2"}) {
        std::vector<double> ms;
        std::vector<long> kib;
        for (int run = 0; run < runs; ++run) {
            const Run measured = RenderOnce(page, (folder / "out.png").string(), scale);
            ms.push_back(measured.Ms);
            kib.push_back(measured.PeakKiB);
        }
        std::printf("1920x1080 at scale %s, %d runs: median %.0f ms (%.0f-%.0f), program peak "
                    "memory median %ld KiB\n",
                    scale, runs, Median(ms), *std::ranges::min_element(ms),
                    *std::ranges::max_element(ms), Median(kib));
    }
    rusage helpers{};
    getrusage(RUSAGE_CHILDREN, &helpers);
    std::printf("largest process of all runs, the engine's helpers included: %ld KiB\n",
                helpers.ru_maxrss);
    std::filesystem::remove_all(folder);
    return 0;
}
