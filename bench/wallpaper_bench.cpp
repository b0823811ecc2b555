// The companion's render against other programs that turn a page into an image, side by side:
// the time from starting each program to its image being written, and its peak memory, for a
// full-HD screen at scale 1 and a 4K screen at scale 2. Each run is a process of its own; the
// programs take turns, run after run, so that a drift of the machine's speed touches all alike.
// Every image is checked for its size before a run counts.
//   wallpaper_bench [runs]
// The other programs are used where they are installed: headless Chromium, and the QtWebKit
// capture tools wkhtmltoimage and CutyCapt, which need an X display (make bench gives them
// one).
#include "bench/companion_runs.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run that passes this limit is killed and counted as failed, so a program that hangs holds up
// the bench for about half a minute per run instead of forever.
constexpr int RunDeadlineSeconds = 30;

// Reads a clock that changes of the system time don't move, so differences between two readings
// can serve both as run times and as the deadline in RenderOnce. 2 s and 5 ns come out as
// 2000000005.
long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Width and Height are before scaling; the image a program must deliver is both multiplied by
// Scale. 1920x1080 at scale 2 asks for 3840x2160 pixels, which RenderOnce checks.
struct Screen {
    int Width; // CSS pixels
    int Height;
    int Scale;
};

// One contestant, described as data, so that RenderOnce can start them all the same way. Arguments
// leaves out the executable's own name, which RenderOnce puts in front.
struct Program {
    const char* Name;
    const char* Executable;
    // The command line that renders `page` for `screen` into `image`.
    std::function<std::vector<std::string>(const std::string& page, const Screen& screen,
                                           const std::string& image, const fs::path& scratch)>
        Arguments;
    // Environment given on top of the bench's own.
    std::vector<std::pair<const char*, std::string>> Environment;
    // How the program is told the screen's scale: its screen as Qt's offscreen platform has it,
    // written into `scratch`; else Qt's scale factor.
    bool OffscreenScreen = false;
};

std::string Text(int number) {
    return std::to_string(number);
}

// Builds the table of contestants in the order they take their turns. They differ in how they want
// the size: some take it before scaling and learn the scale separately, others take final pixels
// plus a zoom factor.
std::vector<Program> Programs() {
    std::vector<std::string> chromiumFlags = {"--headless",
                                              "--disable-gpu",
                                              "--disable-quic",
                                              "--no-first-run",
                                              "--disable-background-networking",
                                              "--disable-component-update",
                                              "--disable-sync",
                                              "--hide-scrollbars"};
    // Chromium refuses to start as root with its sandbox on, so without this flag each of its runs
    // would fail in a container or other root session.
    if (geteuid() == 0)
        chromiumFlags.push_back("--no-sandbox");
    return {
        {"dayvane-wallpaper",
         DAYVANE_WALLPAPER_PROGRAM,
         [](const std::string& page, const Screen& screen, const std::string& image,
            const fs::path&) {
             // The size goes in unscaled and no scale is named here; that reaches the program
             // through the layout file, which the `true` at the end of this entry asks for.
             return std::vector<std::string>{"--output", image, "--size",
                                             Text(screen.Width) + "x" + Text(screen.Height), page};
         },
         {},
         true},
        {"chromium --headless",
         "chromium",
         [chromiumFlags](const std::string& page, const Screen& screen, const std::string& image,
                         const fs::path& scratch) {
             // The flags were captured by copy, since the vector in Programs is gone by the time
             // this runs. The copy made here takes the arguments of this one run.
             std::vector<std::string> arguments = chromiumFlags;
             arguments.insert(arguments.end(),
                              {"--user-data-dir=" + (scratch / "chromium-profile").string(),
                               "--window-size=" + Text(screen.Width) + "," + Text(screen.Height),
                               "--force-device-scale-factor=" + Text(screen.Scale),
                               "--screenshot=" + image, "file://" + page});
             return arguments;
         },
         {}},
        {"wkhtmltoimage (QtWebKit)",
         "wkhtmltoimage",
         [](const std::string& page, const Screen& screen, const std::string& image,
            const fs::path&) {
             // The width and height are final pixels, so the zoom must grow with them: at scale 2
             // the page is laid out in 3840 pixels with everything twice as large, which keeps the
             // layout of a 1920 wide screen.
             return std::vector<std::string>{"--quiet",
                                             "--load-error-handling",
                                             "ignore",
                                             "--load-media-error-handling",
                                             "ignore",
                                             "--zoom",
                                             Text(screen.Scale),
                                             "--width",
                                             Text(screen.Width * screen.Scale),
                                             "--height",
                                             Text(screen.Height * screen.Scale),
                                             page,
                                             image};
         },
         {}},
        {"CutyCapt (QtWebKit)",
         "cutycapt",
         [](const std::string& page, const Screen& screen, const std::string& image,
            const fs::path&) {
             return std::vector<std::string>{"--url=file://" + page, "--out=" + image,
                                             "--min-width=" + Text(screen.Width * screen.Scale),
                                             "--min-height=" + Text(screen.Height * screen.Scale),
                                             "--zoom-factor=" + Text(screen.Scale)};
         },
         {}},
    };
}

// Looks for the executable without starting it: an absolute path is tested directly, a bare name
// in the folders of PATH, as execvp will later search for it.
bool IsInstalled(const Program& program) {
    if (fs::path(program.Executable).is_absolute())
        return access(program.Executable, X_OK) == 0;
    for (const char* path = std::getenv("PATH"); path != nullptr && *path != '\0';) {
        const char* end = std::strchr(path, ':');
        const std::string folder(path, end ? end : path + std::strlen(path));
        if (access((fs::path(folder) / program.Executable).c_str(), X_OK) == 0)
            return true;
        // Steps past the colon, or ends the loop after the last folder, which has none behind it.
        path = end ? end + 1 : nullptr;
    }
    return false;
}

// The width and height a PNG file's header gives, or 0 x 0.
std::pair<int, int> PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    // The 24 bytes reach just to the end of the height. A missing or shorter file fails the read
    // and gives 0 x 0, which matches no screen, so the run counts as failed.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P')
        return {0, 0};
    // PNG stores numbers with the highest byte first. The bytes 0, 0, 7, 128 give 7 * 256 + 128 =
    // 1920.
    const auto word = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {word(16), word(20)};
}

struct Run {
    double Ms = 0;
    long PeakKiB = 0;
    bool Ok = false;
};

// Runs one program once, from a clean start to a checked image. The files are prepared before the
// clock starts, and the image is checked after it stops, so neither is part of the time.
Run RenderOnce(const Program& program, const std::string& page, const Screen& screen,
               const fs::path& scratch) {
    const std::string image = (scratch / "out.png").string();
    // An image left by the run before could otherwise pass the size check for a program that wrote
    // nothing.
    fs::remove(image);
    // Each Chromium run begins with an empty profile, so no run gains from what an earlier one
    // cached.
    fs::remove_all(scratch / "chromium-profile");
    std::vector<std::string> arguments = program.Arguments(page, screen, image, scratch);
    arguments.insert(arguments.begin(), program.Executable);
    const fs::path layout = scratch / "screen.json";
    std::ofstream(layout) << R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": )"
                          << screen.Width << R"(, "height": )" << screen.Height
                          << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": )" << screen.Scale
                          << "}]}";
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // child has called execvp.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::fflush(stdout); // or the child would print it again
    const long long started = MonotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        // The child leads a process group of its own, so that killing the group reaches its
        // helpers but not the bench.
        setpgid(0, 0);
        for (const auto& [name, value] : program.Environment)
            setenv(name, value.c_str(), 1);
        if (program.OffscreenScreen)
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + layout.string()).c_str(), 1);
        else if (screen.Scale != 1)
            setenv("QT_SCALE_FACTOR", Text(screen.Scale).c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        // Reached when execvp fails. _exit skips the exit handlers and stream buffers copied from
        // the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const long long deadline = started + RunDeadlineSeconds * 1'000'000'000LL;
    pid_t ended = 0;
    // Polls about every millisecond, because a blocking wait could not keep the deadline; a time
    // can therefore read about a millisecond long.
    while ((ended = wait4(child, &status, WNOHANG, &usage)) == 0 && MonotonicNs() < deadline)
        usleep(1000);
    Run run;
    run.Ms = static_cast<double>(MonotonicNs() - started) / 1e6;
    // Still running at the deadline: the group is killed and the child reaped, and the result
    // keeps Ok false.
    if (ended == 0) {
        kill(-child, SIGKILL);
        wait4(child, &status, 0, &usage);
        return run;
    }
    // Helpers left behind by a program that has ended are no part of the next run.
    kill(-child, SIGKILL);
    // This is the peak of the largest single process, not a sum over a program's helpers.
    run.PeakKiB = usage.ru_maxrss;
    const auto [width, height] = PngSize(image);
    // The exit code is not looked at: a program that ended by itself and left an image of the
    // right size counts. A failed start exits with 127 but has no image, so it fails here.
    run.Ok = WIFEXITED(status) && width == screen.Width * screen.Scale &&
             height == screen.Height * screen.Scale;
    return run;
}

using dayvane::bench::Median;

} // namespace

int main(int argc, char** argv) {
    // Without an argument there are 9 runs; 0 or text that is no number becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const auto scratch = fs::temp_directory_path() / ("dayvane-wallpaper-bench-" + Text(getpid()));
    fs::create_directories(scratch);
    const std::string page = dayvane::bench::WritePageOfThisMonth(scratch, 14);
    std::vector<Program> programs;
    for (const Program& program : Programs()) {
        if (IsInstalled(program))
            programs.push_back(program);
        else
            std::printf("%s: not installed, left out\n", program.Name);
    }

    for (const Screen screen : {Screen{1920, 1080, 1}, Screen{1920, 1080, 2}}) {
        std::printf("\n%dx%d image (%dx%d at scale %d), %d interleaved runs each:\n",
                    screen.Width * screen.Scale, screen.Height * screen.Scale, screen.Width,
                    screen.Height, screen.Scale, runs);
        // Indexed like `programs` and made anew for each screen, so figures of different sizes
        // don't mix.
        std::vector<std::vector<double>> ms(programs.size());
        std::vector<std::vector<long>> kib(programs.size());
        std::vector<int> failed(programs.size(), 0);
        for (int run = 0; run < runs; ++run) {
            for (std::size_t n = 0; n < programs.size(); ++n) {
                const Run measured = RenderOnce(programs[n], page, screen, scratch);
                if (!measured.Ok) {
                    // A failed run adds no time or memory, so a program's medians may rest on
                    // fewer runs than the heading says.
                    ++failed[n];
                    continue;
                }
                ms[n].push_back(measured.Ms);
                kib[n].push_back(measured.PeakKiB);
            }
        }
        for (std::size_t n = 0; n < programs.size(); ++n) {
            // With no good run there is no smallest or largest time to read below.
            if (ms[n].empty()) {
                std::printf("  %-26s no image of the right size in any run\n", programs[n].Name);
                continue;
            }
            std::printf("  %-26s median %4.0f ms (%4.0f-%4.0f), peak memory median %6ld KiB%s\n",
                        programs[n].Name, Median(ms[n]), *std::ranges::min_element(ms[n]),
                        *std::ranges::max_element(ms[n]), Median(kib[n]),
                        failed[n] ? " (some runs gave no image of the right size)" : "");
        }
    }
    fs::remove_all(scratch);
    return 0;
}
