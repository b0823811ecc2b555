// The Generate command against its floor: the same careful replace done by hand with the page's
// bytes prepared beforehand (lstat, create a temporary file, one write, fsync, rename, fsync the
// folder). Rounds interleave the two, so drift on a shared machine hits both alike, and each
// round gives its own ratio. Then the cost of rewriting a page in place (a page with a second
// hard link: a synced backup beside it, the length reserved, the page synced) against the
// replace that a page with one name gets.
//
//   generate_bench [rounds]                    ratios for every page size
//   generate_bench once generate|floor SIZE N  N runs of one side alone, for callgrind
#include "calendar/generate_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace dayvane;

// Each measurement is the mean of this many calls, which spreads the cost of reading the clocks
// thinly.
constexpr int RunsPerRound = 20;

// Owns a fresh folder under the system's temporary one and removes it with all it holds, also when
// an exception unwinds the stack.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-bench-XXXXXX");
        // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
        // only after this call.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct PageSize {
    const char* Name;
    std::size_t MessageBytes; // on every day; 0 for one short message on the 14th
};

// The name is also what RunOnce matches on the command line. The messages alone come to 31 x 600 =
// 18,600 bytes for the second size and 31 x 102,400 = 3,174,400 for the third.
constexpr PageSize Sizes[] = {{"february-2015", 0}, {"31x600", 600}, {"31x100k", 100 * 1024}};

calendar::DayMessages MessagesOf(const PageSize& size) {
    calendar::DayMessages messages;
    if (size.MessageBytes == 0) {
        messages.Append(14, "Dentist at 10<BR>");
        return messages;
    }
    // All 31 days get a message, though February2015 names a month of 28 days; the size printed is
    // therefore taken from the written page and not worked out from these.
    for (int day = 1; day <= 31; ++day)
        messages.Append(day, std::string(size.MessageBytes, 'm'));
    return messages;
}

// A fixed month keeps the page the same whatever day the benchmark runs. The raw string keeps the
// backslashes of the path as they stand.
calendar::CalendarSettings February2015(const std::string& destination) {
    calendar::CalendarSettings settings;
    settings.DestinationText = destination;
    settings.YearText = "2015";
    settings.MonthIndex = calendar::Month::February;
    settings.BackgroundImage = R"(C:\pic\sky.jpg)";
    return settings;
}

// Turns a failed system call into an exception, so that a round with a step missing ends the
// benchmark and never enters the figures.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("the floor could not ") + what);
}

// Both sides of the comparison for one page size, writing to the same page.
class Sides {
public:
    // The paths are built from folder_, which is declared first and so exists before them and is
    // removed after them. A first Generate then makes the page that the link, the read below and
    // Floor's lstat all need.
    explicit Sides(const PageSize& size, bool hardLinked = false)
        : page_((folder_.Path() / "calendar.html").string()),
          temporary_((folder_.Path() / ".calendar.html.tmp").string()),
          folderName_(folder_.Path().string()), settings_(February2015(page_)),
          messages_(MessagesOf(size)) {
        Generate();
        // The second name raises the page's link count to 2, which is what makes later calls of
        // Generate rewrite it in place. It can be given only once the page exists.
        if (hardLinked)
            Check(link(page_.c_str(), (folder_.Path() / "second name.html").c_str()) == 0,
                  "give the page a second name");
        // Floor writes these very bytes, so both sides put the same page on the disk and differ in
        // the work around it.
        std::ostringstream content;
        content << std::ifstream(page_, std::ios::binary).rdbuf();
        bytes_ = content.str();
    }

    // The progress callback does nothing, so no drawing of a bar is timed.
    void Generate() {
        calendar::Generate(settings_, messages_, {bar_, [](const auto&, const auto&) {}, dates_});
    }

    // The order is that of a safe replace: the new bytes are synced before the rename, so the
    // page's name leads to a whole file, old or new, and the folder is synced last to make the
    // rename itself last.
    void Floor() {
        struct stat status {};
        Check(lstat(page_.c_str(), &status) == 0, "stat the page");
        // O_EXCL refuses a file that is already there. The rename below takes the temporary name
        // away each time, which lets the next run create it again.
        const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        Check(fd >= 0, "create its file");
        // A short write counts as a failure and is not continued, since the floor is meant to be a
        // single write.
        Check(write(fd, bytes_.data(), bytes_.size()) == static_cast<ssize_t>(bytes_.size()),
              "write");
        Check(fsync(fd) == 0 && close(fd) == 0, "sync its file");
        Check(rename(temporary_.c_str(), page_.c_str()) == 0, "rename");
        const int folder = open(folderName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Check(folder >= 0 && fsync(folder) == 0 && close(folder) == 0, "sync the folder");
    }

    std::size_t PageBytes() const { return bytes_.size(); }

private:
    BenchFolder folder_;
    std::string page_;
    std::string temporary_;
    std::string folderName_;
    calendar::CalendarSettings settings_;
    calendar::DayMessages messages_;
    calendar::ProgressRange bar_;
    // A fixed date order and year, so the page does not depend on the machine's locale or clock.
    platform::DateReader dates_{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    std::string bytes_;
};

// Both figures are for one call, already divided by RunsPerRound.
struct Cost {
    double WallSeconds = 0;
    double CpuSeconds = 0;
};

// Counts the CPU time of the whole process, user and system. Time spent waiting for the disk in
// fsync is not in it, so the wall and CPU ratios can lie far apart.
double CpuNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU clock is read inside the wall clock's stretch at both ends.
Cost Measure(const std::function<void()>& action) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuNow();
    for (int run = 0; run < RunsPerRound; ++run)
        action();
    const double cpu = CpuNow() - cpuStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    return {wall.count() / RunsPerRound, cpu / RunsPerRound};
}

struct Spread {
    double Min, Median, Max;
};

// Sorts its own copy, so the caller's list keeps the order of the rounds. The list must not be
// empty; with an even count the upper of the two middle values is taken, the third of four.
Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Ratios are formed within each round and their median is taken afterwards, so it need not equal
// the quotient of the two median times in the same row.
void CompareAll(int rounds) {
    std::printf("%-14s %9s %21s %21s %26s %26s\n", "page", "bytes", "Generate wall/cpu us",
                "floor wall/cpu us", "wall ratio min/med/max", "cpu ratio min/med/max");
    for (const PageSize& size : Sizes) {
        Sides sides(size);
        std::vector<double> wallRatios, cpuRatios, generateWall, generateCpu, floorWall, floorCpu;
        for (int round = 0; round < rounds; ++round) {
            // Alternate which side goes first, so that neither always runs on a warmer cache.
            Cost generate, floor;
            if (round % 2 == 0) {
                generate = Measure([&] { sides.Generate(); });
                floor = Measure([&] { sides.Floor(); });
            } else {
                floor = Measure([&] { sides.Floor(); });
                generate = Measure([&] { sides.Generate(); });
            }
            // Above 1 means Generate costs more than the floor: 300 us against 200 us gives 1.50.
            wallRatios.push_back(generate.WallSeconds / floor.WallSeconds);
            cpuRatios.push_back(generate.CpuSeconds / floor.CpuSeconds);
            generateWall.push_back(generate.WallSeconds * 1e6);
            generateCpu.push_back(generate.CpuSeconds * 1e6);
            floorWall.push_back(floor.WallSeconds * 1e6);
            floorCpu.push_back(floor.CpuSeconds * 1e6);
        }
        const Spread wall = SpreadOf(wallRatios), cpu = SpreadOf(cpuRatios);
        std::printf(
            "%-14s %9zu %10.1f/%-10.1f %10.1f/%-10.1f %8.2f/%.2f/%-8.2f %8.2f/%.2f/%-8.2f\n",
            size.Name, sides.PageBytes(), SpreadOf(generateWall).Median,
            SpreadOf(generateCpu).Median, SpreadOf(floorWall).Median, SpreadOf(floorCpu).Median,
            wall.Min, wall.Median, wall.Max, cpu.Min, cpu.Median, cpu.Max);
    }
}

// Both sides call Generate here, each on a page in a folder of its own, and only the second hard
// link sets them apart.
void CompareInPlace(int rounds) {
    std::printf("\n%-14s %9s %21s %21s %26s\n", "page", "bytes", "in place wall/cpu us",
                "replace wall/cpu us", "wall ratio min/med/max");
    for (const PageSize& size : Sizes) {
        Sides inPlace(size, true), replaced(size);
        std::vector<double> ratios, inPlaceWall, inPlaceCpu, replacedWall, replacedCpu;
        for (int round = 0; round < rounds; ++round) {
            // Even rounds time the page in place first, odd rounds the replaced one. The
            // references below undo the swap: in round 1 the page in place ran second, so `a` is
            // `second`, and the ratio stays in place over replaced.
            const Cost first = Measure([&] { (round % 2 == 0 ? inPlace : replaced).Generate(); });
            const Cost second = Measure([&] { (round % 2 == 0 ? replaced : inPlace).Generate(); });
            const Cost& a = round % 2 == 0 ? first : second;
            const Cost& b = round % 2 == 0 ? second : first;
            ratios.push_back(a.WallSeconds / b.WallSeconds);
            inPlaceWall.push_back(a.WallSeconds * 1e6);
            inPlaceCpu.push_back(a.CpuSeconds * 1e6);
            replacedWall.push_back(b.WallSeconds * 1e6);
            replacedCpu.push_back(b.CpuSeconds * 1e6);
        }
        const Spread ratio = SpreadOf(ratios);
        std::printf("%-14s %9zu %10.1f/%-10.1f %10.1f/%-10.1f %8.2f/%.2f/%-8.2f\n", size.Name,
                    inPlace.PageBytes(), SpreadOf(inPlaceWall).Median, SpreadOf(inPlaceCpu).Median,
                    SpreadOf(replacedWall).Median, SpreadOf(replacedCpu).Median, ratio.Min,
                    ratio.Median, ratio.Max);
    }
}

// Runs one side without any timing, for a profiler. The constructor of Sides calls Generate once
// itself, so a profile of N runs holds N + 1 calls of it for `generate` and one for `floor`. Any
// side other than `generate` runs the floor.
int RunOnce(const char* side, const char* sizeName, int count) {
    for (const PageSize& size : Sizes) {
        if (std::strcmp(size.Name, sizeName) != 0)
            continue;
        Sides sides(size);
        const bool generate = std::strcmp(side, "generate") == 0;
        for (int run = 0; run < count; ++run)
            generate ? sides.Generate() : sides.Floor();
        return 0;
    }
    std::fprintf(stderr, "no page size %s\n", sizeName);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Catching here makes sure the stack unwinds, so the BenchFolder of a failed run is still
    // removed.
    try {
        if (argc == 5 && std::strcmp(argv[1], "once") == 0)
            return RunOnce(argv[2], argv[3], std::atoi(argv[4]));
        // Text that is no number reads as 0 and is raised to 1, since SpreadOf needs a value. The
        // default of 15 rounds makes 15 x 20 = 300 timed calls of each side for each page size.
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
        CompareAll(rounds);
        CompareInPlace(rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
