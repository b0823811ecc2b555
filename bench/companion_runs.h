// What the benchmarks that start the companion share: a page, its run in a session of a
// folder's own, and the summary of their times.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dayvane::bench {

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A set of figures as the benchmarks print them: the median, and the least and the most.
struct Spread {
    double Median, Least, Most;
};

inline Spread SpreadOf(const std::vector<double>& values) {
    return {Median(values), *std::ranges::min_element(values), *std::ranges::max_element(values)};
}

// A page of this month, so that no program meets the page's wrong-month alert, which would
// hold a browser's screenshot for ever, with a message on `messageDay`. Gives its path.
std::string WritePageOfThisMonth(const std::filesystem::path& folder, int messageDay);

// The folders of a session under `session`: config, data, state, cache, runtime, and bin for
// stand-in tools, first on PATH.
void MakeSession(const std::filesystem::path& session);

// A stand-in tool of the session that does nothing and succeeds.
void AddTool(const std::filesystem::path& session, const std::string& name);

// One run of the companion, `program`, in the session, with `environment` set on top, its
// output dropped; its time in ms, from start to end, and where asked the most memory its own
// process held, in kB. Ends the benchmark where the run fails.
double RunCompanion(const std::filesystem::path& session, const std::string& program,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    std::vector<std::string> arguments, long* peakKiB = nullptr);

} // namespace dayvane::bench
