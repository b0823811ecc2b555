// The Generate command against the floor of writing the same bytes in one write to a
// temporary file and renaming it over the page.
#include "calendar/generate_command.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace dayvane;

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-bench-XXXXXX");
        path_ = mkdtemp(pattern.data());
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

calendar::CalendarSettings WorkedExample(const std::string& destination) {
    calendar::CalendarSettings settings;
    settings.DestinationText = destination;
    settings.YearText = "2015";
    settings.MonthIndex = 1;
    settings.BackgroundImage = R"(C:\pic\sky.jpg)";
    return settings;
}

calendar::DayMessages Messages(bool everyDayFull) {
    calendar::DayMessages messages;
    if (!everyDayFull) {
        messages.Append(14, "Dentist at 10<BR>");
        return messages;
    }
    for (int day = 1; day <= 31; ++day)
        messages.Append(day, std::string(600, 'm'));
    return messages;
}

// Generate again and again with the same settings and messages, reporting nothing.
void GenerateRepeatedly(benchmark::State& state, const calendar::CalendarSettings& settings,
                        const calendar::DayMessages& messages) {
    calendar::ProgressRange bar;
    const calendar::GenerateContext context{bar,
                                            [](const auto&, const auto&) {},
                                            {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026}};
    for (auto _ : state)
        calendar::Generate(settings, messages, context);
}

void RunGenerate(benchmark::State& state) {
    BenchFolder folder;
    GenerateRepeatedly(state, WorkedExample(folder.File("calendar.html")),
                       Messages(state.range(0) != 0));
}

void WriteOnceAndRename(benchmark::State& state) {
    BenchFolder folder;
    const std::string page = folder.File("calendar.html");
    {
        calendar::ProgressRange bar;
        calendar::Generate(WorkedExample(page), Messages(state.range(0) != 0),
                           {bar,
                            [](const auto&, const auto&) {},
                            {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026}});
    }
    std::ostringstream content;
    content << std::ifstream(page, std::ios::binary).rdbuf();
    const std::string bytes = content.str();
    const std::string temporary = folder.File(".calendar.html.tmp");
    for (auto _ : state) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("the floor could not write its file");
        close(fd);
        std::rename(temporary.c_str(), page.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Every day of December 2000 holding the given number of message bytes: the time should grow
// linearly with the page.
void RunGenerateWithMessageBytes(benchmark::State& state) {
    BenchFolder folder;
    auto settings = WorkedExample(folder.File("calendar.html"));
    settings.YearText = "2000";
    settings.MonthIndex = 11;
    calendar::DayMessages messages;
    for (int day = 1; day <= 31; ++day)
        messages.Append(day, std::string(static_cast<std::size_t>(state.range(0)), 'm'));
    GenerateRepeatedly(state, settings, messages);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(RunGenerate)->ArgName("full_messages")->Arg(0)->Arg(1);
BENCHMARK(RunGenerateWithMessageBytes)
    ->ArgName("bytes_per_day")
    ->Arg(12800)
    ->Arg(25600)
    ->Arg(51200)
    ->Arg(102400)
    ->Complexity(benchmark::oN);
BENCHMARK(WriteOnceAndRename)->ArgName("full_messages")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
