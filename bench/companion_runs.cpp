/*
 * Lays out a desktop session as plain folders and times a program run inside it as a child
 * process. MakeSession has to come first: AddTool writes into its bin folder, and RunCompanion
 * points the child's variables at the same folder names. Those variables are set between fork and
 * exec, so the benchmark's own environment stays as it was.
 */
#include "bench/companion_runs.h"

#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "platform/date_reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dayvane::bench {

namespace fs = std::filesystem;

std::string WritePageOfThisMonth(const fs::path& folder, int messageDay) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    calendar::CalendarSettings settings;
    settings.DestinationText = (folder / "calendar.html").string();
    // tm_year counts from 1900 and tm_mon from 0, so in March 2027 they hold 127 and 2.
    settings.YearText = std::to_string(local.tm_year + 1900);
    settings.MonthIndex = calendar::ChoiceAt<calendar::Month>(local.tm_mon);
    calendar::DayMessages messages;
    messages.Append(messageDay, "Dentist at 10<BR>");
    calendar::ProgressRange bar;
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    calendar::Generate(settings, messages, {bar, [](const auto&, const auto&) {}, dates});
    return settings.DestinationText;
}

void MakeSession(const fs::path& session) {
    for (const char* folder : {"config/dayvane", "data", "state", "cache", "runtime", "bin"})
        fs::create_directories(session / folder);
    // Replacing the mode drops the group and other bits that the umask left, since a runtime
    // folder has to be its user's alone.
    fs::permissions(session / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

void AddTool(const fs::path& session, const std::string& name) {
    std::ofstream(session / "bin" / name) << "#!/bin/sh\nexit 0\n";
    // A file made by a stream has no execute bit, and without one the PATH search would not run
    // the script.
    fs::permissions(session / "bin" / name, fs::perms::owner_all);
}

double RunCompanion(const fs::path& session, const std::string& program,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    std::vector<std::string> arguments, long* peakKiB) {
    // Text still buffered here would be copied into the child, whose freopen would flush it a
    // second time.
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_STATE_HOME", "state"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"}})
            setenv(name, (session / folder).c_str(), 1);
        setenv("PATH", ((session / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        // These come last and overwrite, so a caller can replace even the folders and the PATH set
        // above.
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        arguments.insert(arguments.begin(), "dayvane-wallpaper");
        std::vector<char*> argv;
        // The pointers lead into the strings of `arguments`, so the program name has to be
        // inserted before they are taken.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit leaves the parent's exit handlers alone, and 127 is
        // reported below as a failed run.
        _exit(127);
    }
    int status = 0;
    rusage used{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would keep the largest of all
    // runs so far.
    wait4(child, &status, 0, &used);
    if (peakKiB != nullptr)
        *peakKiB = used.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dayvane-wallpaper failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

} // namespace dayvane::bench
