#include "wallpaper/events/calendar_reader.h"

#include "platform/environment.h"
#include "wallpaper/events/month_events_text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dayvane::wallpaper::events {

namespace {

using Clock = std::chrono::steady_clock;

// What of the environment the reader goes by: the zone its local times are in. Taken as the
// program starts, before any thread runs: the engine's threads change the environment while
// calendars are read, and a child started with the live one may find it gone (EFAULT).
std::vector<std::string> ZoneVariables() {
    std::vector<std::string> taken;
    for (const char* name : {"TZ", "TZDIR"}) {
        if (const std::optional<std::string> value = platform::ProcessVariable(name))
            taken.push_back(std::string(name) + "=" + *value);
    }
    return taken;
}

const std::vector<std::string> ReaderEnvironment = ZoneVariables();

// The most a month's events come to: a summary is kept to a day's text, a day to its bound.
constexpr std::size_t MaxAnswerBytes = 64 * 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// What became of the reader: its answer, and how it ended.
struct Ending {
    std::string Answer;
    bool TimedOut = false;
    bool TooLong = false;
    int Status = 0;
};

// Runs the reader and collects what it writes, for no longer than `time`.
Ending RunReader(const std::string& reader, const std::string& path, int year, int month,
                 std::chrono::milliseconds time, int& spawnError) {
    Ending ending;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        spawnError = errno;
        return ending;
    }
    Descriptor readEnd(ends[0]), writeEnd(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string yearText = std::to_string(year), monthText = std::to_string(month);
    std::string program = reader, calendar = path;
    char* argv[] = {program.data(), calendar.data(), yearText.data(), monthText.data(), nullptr};
    std::vector<std::string> variables = ReaderEnvironment;
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    spawnError = posix_spawn(&child, reader.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Close();
    if (spawnError != 0)
        return ending;

    const Clock::time_point deadline = Clock::now() + time;
    char chunk[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{readEnd.Get(), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ending.TimedOut = true;
            break;
        }
        const ssize_t got = read(readEnd.Get(), chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        if (ending.Answer.size() + static_cast<std::size_t>(got) > MaxAnswerBytes) {
            ending.TooLong = true;
            break;
        }
        ending.Answer.append(chunk, static_cast<std::size_t>(got));
    }
    if (ending.TimedOut || ending.TooLong)
        kill(child, SIGKILL);
    while (waitpid(child, &ending.Status, 0) < 0 && errno == EINTR) {
    }
    return ending;
}

} // namespace

bool ReadCalendarApart(const std::string& reader, const std::string& path, int year, int month,
                       std::chrono::milliseconds time, MonthEvents& events) {
    int spawnError = 0;
    const Ending ending = RunReader(reader, path, year, month, time, spawnError);
    const std::string calendar = "The calendar " + path;
    const auto leftOut = [&](const std::string& why) {
        events.Problems.push_back(calendar + " " + why + ", and is left out");
    };
    if (spawnError != 0) {
        leftOut("could not be read: the calendar reader " + reader +
                " cannot be started: " + std::strerror(spawnError));
        return false;
    }
    if (ending.TimedOut) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(time).count();
        leftOut("takes longer than " + std::to_string(seconds) +
                (seconds == 1 ? " second" : " seconds") + " to read");
        return false;
    }
    if (ending.TooLong) {
        leftOut("gives more events than a month can show");
        return true;
    }
    if (WIFSIGNALED(ending.Status)) {
        const int signal = WTERMSIG(ending.Status);
        leftOut(signal == SIGXCPU ? "takes too long to read"
                                  : std::string("stops its reader (") + strsignal(signal) + ")");
        return true;
    }
    if (WEXITSTATUS(ending.Status) == ReaderOutOfMemory) {
        leftOut("needs more than " + std::to_string(ReaderMemoryBytes / (1024 * 1024)) +
                " MB to read");
        return true;
    }
    MonthEvents read;
    std::string_view answer = ending.Answer;
    if (WEXITSTATUS(ending.Status) != 0 || !TakeMonthEvents(answer, read) || !answer.empty()) {
        leftOut("could not be read: its reader gave no answer");
        return true;
    }
    Merge(events, read);
    return true;
}

} // namespace dayvane::wallpaper::events
