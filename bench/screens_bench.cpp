// A set for two screens against a set for one, interleaved run after run: a full-HD screen
// alone, and beside it a portrait one of the same pixels, which must be rendered apart. Once for
// a desktop that takes each screen's own image (sway), once for one that takes one image spanned
// across them (GNOME). The desktops' tools are stand-ins that do nothing, so that the figures
// are the companion's own. Then the most memory a set takes for the screens a state may name,
// which stand in for the session's off screen: the largest real layout against the largest and
// the most screens a state is held to.
//   screens_bench [runs]
#include "bench/companion_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dayvane;

std::string Screen(const char* name, int x, int width, int height) {
    return "{\"name\": \"" + std::string(name) + "\", \"x\": " + std::to_string(x) +
           ", \"y\": 0, \"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) +
           ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
}

fs::path Layout(const fs::path& session, const char* name, const std::string& screens) {
    const fs::path file = session / name;
    std::ofstream(file) << "{\"screens\": [" << screens << "]}";
    return file;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path session =
        fs::temp_directory_path() / ("dayvane-screens-bench-" + std::to_string(getpid()));
    bench::MakeSession(session);
    for (const char* tool : {"swaymsg", "gsettings", "systemctl"})
        bench::AddTool(session, tool);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string page = bench::WritePageOfThisMonth(session, local.tm_mday);
    const std::string first = Screen("HDMI-1", 0, 1920, 1080);
    const fs::path one = Layout(session, "one.json", first);
    const fs::path two =
        Layout(session, "two.json", first + ", " + Screen("DP-1", 1920, 1080, 1920));

    for (const char* desktop : {"sway", "GNOME"}) {
        const auto set = [&](const fs::path& layout) {
            return bench::RunCompanion(
                session, DAYVANE_WALLPAPER_PROGRAM,
                {{"XDG_CURRENT_DESKTOP", desktop},
                 {"QT_QPA_PLATFORM", "offscreen:configfile=" + layout.string()}},
                {page});
        };
        set(two); // the first run warms the file cache for both
        std::vector<double> alone, beside, ratios;
        for (int run = 0; run < runs; ++run) {
            alone.push_back(set(one));
            beside.push_back(set(two));
            ratios.push_back(beside.back() / alone.back());
        }
        const bench::Spread ratio = bench::SpreadOf(ratios);
        std::printf("%s, a set for 1920x1080 and 1080x1920 against one for 1920x1080, %d "
                    "interleaved runs: %.0f ms against %.0f ms, ratio median %.2f (%.2f-%.2f)\n",
                    desktop, runs, bench::Median(beside), bench::Median(alone), ratio.Median,
                    ratio.Least, ratio.Most);
    }

    // Refreshes from a state that names `count` screens of `width` x `height` side by side, each
    // its own image.
    const auto fromState = [&](int count, int width, int height) {
        std::ofstream state(session / "state" / "dayvane" / "wallpaper");
        state << "page=" << page << "\ndesktop=sway\nimage=/x.png\n";
        for (int n = 0; n < count; ++n)
            state << "screen=" << width << 'x' << height << "@1+" << n * width << "+0 S" << n
                  << "\nscreen-image=/x.png\n";
        state << "timer=enabled\nmonth=fixed\n";
        state.close();
        long peak = 0;
        bench::RunCompanion(session, DAYVANE_WALLPAPER_PROGRAM,
                            {{"XDG_CURRENT_DESKTOP", "sway"}, {"QT_QPA_PLATFORM", "offscreen"}},
                            {"--resume"}, &peak);
        return static_cast<double>(peak) / 1024;
    };
    fs::create_directories(session / "state" / "dayvane");
    const double largestReal = fromState(4, 7680, 4320);
    const double one8K = fromState(1, 7680, 4320);
    const double sixteen = fromState(16, 2880, 2880);
    const double longest = fromState(4, 16384, 2025);
    std::printf("a set for screens a state names: four of 8K (the largest real layout) %.0f MB, "
                "one 8K %.0f MB, sixteen of 2880x2880 %.0f MB, four of 16384x2025 %.0f MB; the "
                "most %.2f times the largest real layout's\n",
                largestReal, one8K, sixteen, longest, std::max(sixteen, longest) / largestReal);
    fs::remove_all(session);
    return 0;
}
