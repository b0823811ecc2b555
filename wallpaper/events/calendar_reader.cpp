#include "wallpaper/events/calendar_reader.h"

#include "platform/environment.h"
#include "wallpaper/events/month_events_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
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

// How long a killed reader is waited for: one stuck in the kernel on a file system that no
// longer answers does not end, and is left behind.
constexpr std::chrono::milliseconds KilledReaderGrace(500);

// What became of the reader: the key it gave, its answer after it, and how it ended.
struct Ending {
    bool HasKey = false;
    std::string Key;
    bool Unchanged = false;
    std::string Answer;
    bool TimedOut = false;
    bool TooLong = false;
    bool Damaged = false; // what it gave is no key
    bool Reaped = false;
    int Status = 0;
};

enum class Field { Whole, Partial, Damaged };

// Takes the key's field from the front of `buffer`, where it is there whole.
Field TakeKey(std::string& buffer, std::string& key) {
    const std::size_t end = buffer.find('\n');
    const auto digits = [&](std::size_t count) {
        return std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (end == std::string::npos)
        return buffer.size() <= 20 && digits(buffer.size()) ? Field::Partial : Field::Damaged;
    std::string_view text = buffer;
    if (TakeField(text, key)) {
        buffer.erase(0, buffer.size() - text.size());
        return Field::Whole;
    }
    std::size_t length = 0;
    const auto [at, error] = std::from_chars(buffer.data(), buffer.data() + end, length);
    if (end == 0 || error != std::errc() || at != buffer.data() + end)
        return Field::Damaged;
    return buffer.size() < end + 1 + length + 1 ? Field::Partial : Field::Damaged;
}

// Waits for the child's end until `until`; whether it ended.
bool Reap(pid_t child, int& status, Clock::time_point until) {
    for (auto pause = std::chrono::microseconds(200);;
         pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10))) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return true;
        if ((ended < 0 && errno != EINTR) || Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

// Runs the reader and talks with it, for no longer than `time`: it is killed then, and waited for
// a moment more at most.
Ending RunReader(const std::string& reader, const std::string& path, int year, int month,
                 std::chrono::milliseconds time, const std::string& keptKey, int& spawnError) {
    Ending ending;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        spawnError = errno;
        return ending;
    }
    Descriptor ours(ends[0]), theirs(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string yearText = std::to_string(year), monthText = std::to_string(month);
    std::string program = reader, keyFirst(ReaderKeyFirst), calendar = path;
    char* argv[] = {program.data(),  keyFirst.data(),  calendar.data(),
                    yearText.data(), monthText.data(), nullptr};
    std::vector<std::string> variables = ReaderEnvironment;
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    spawnError = posix_spawn(&child, reader.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    theirs.Close();
    if (spawnError != 0)
        return ending;

    const Clock::time_point deadline = Clock::now() + time;
    std::string buffer;
    char chunk[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{ours.Get(), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ending.TimedOut = true;
            break;
        }
        const ssize_t got = read(ours.Get(), chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        if (buffer.size() + static_cast<std::size_t>(got) > MaxAnswerBytes) {
            ending.TooLong = true;
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        if (ending.HasKey)
            continue;
        const Field key = TakeKey(buffer, ending.Key);
        if (key == Field::Damaged) {
            ending.Damaged = true;
            break;
        }
        if (key == Field::Partial)
            continue;
        ending.HasKey = true;
        // What is kept stands where the calendar is as it was: the reader ends without reading.
        ending.Unchanged = !keptKey.empty() && ending.Key == keptKey;
        if (ending.Unchanged)
            shutdown(ours.Get(), SHUT_WR);
        else
            send(ours.Get(), &ReaderGoOn, 1, MSG_NOSIGNAL); // a reader gone ends its answer
    }
    ending.Answer = std::move(buffer);
    if (!ending.TimedOut && !ending.TooLong && !ending.Damaged) {
        ending.Reaped = Reap(child, ending.Status, deadline);
        ending.TimedOut = !ending.Reaped;
    }
    if (!ending.Reaped) {
        kill(child, SIGKILL);
        ending.Reaped = Reap(child, ending.Status, Clock::now() + KilledReaderGrace);
    }
    return ending;
}

} // namespace

CalendarAnswer AskReader(const std::string& reader, const std::string& path, int year, int month,
                         std::chrono::milliseconds time, const std::string& keptKey) {
    int spawnError = 0;
    const Ending ending = RunReader(reader, path, year, month, time, keptKey, spawnError);
    CalendarAnswer answer;
    answer.Key = ending.Key;
    if (spawnError != 0) {
        answer.Why = "could not be read: the calendar reader " + reader +
                     " cannot be started: " + std::strerror(spawnError);
        return answer;
    }
    if (ending.Unchanged) {
        answer.Result = CalendarAnswer::Outcome::Unchanged;
        return answer;
    }
    if (ending.TimedOut) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(time).count();
        answer.Result = CalendarAnswer::Outcome::OutOfTime;
        answer.Why = "takes longer than " + std::to_string(seconds) +
                     (seconds == 1 ? " second" : " seconds") + " to read";
        return answer;
    }
    answer.Result = CalendarAnswer::Outcome::Read;
    const auto leftOut = [&](const std::string& why) {
        answer.Events.Problems.push_back("The calendar " + path + " " + why + ", and is left out");
        return answer;
    };
    // Killed for what it gave, not by what it read: its end says nothing more.
    if (ending.TooLong)
        return leftOut("gives more events than a month can show");
    if (ending.Damaged)
        return leftOut("could not be read: its reader gave no answer");
    if (ending.Reaped && WIFSIGNALED(ending.Status)) {
        const int signal = WTERMSIG(ending.Status);
        return leftOut(signal == SIGXCPU
                           ? "takes too long to read"
                           : std::string("stops its reader (") + strsignal(signal) + ")");
    }
    if (ending.Reaped && WIFEXITED(ending.Status) &&
        WEXITSTATUS(ending.Status) == ReaderOutOfMemory)
        return leftOut("needs more than " + std::to_string(ReaderMemoryBytes / (1024 * 1024)) +
                       " MB to read");
    MonthEvents read;
    std::string_view text = ending.Answer;
    if (!ending.HasKey || !ending.Reaped || !WIFEXITED(ending.Status) ||
        WEXITSTATUS(ending.Status) != 0 || !TakeMonthEvents(text, read) || !text.empty())
        return leftOut("could not be read: its reader gave no answer");
    answer.Events = std::move(read);
    return answer;
}

bool ReadCalendarApart(const std::string& reader, const std::string& path, int year, int month,
                       std::chrono::milliseconds time, MonthEvents& events) {
    const CalendarAnswer answer = AskReader(reader, path, year, month, time, "");
    if (answer.Result == CalendarAnswer::Outcome::OutOfTime ||
        answer.Result == CalendarAnswer::Outcome::Failed) {
        events.Problems.push_back("The calendar " + path + " " + answer.Why + ", and is left out");
        return false;
    }
    Merge(events, answer.Events);
    return true;
}

} // namespace dayvane::wallpaper::events
