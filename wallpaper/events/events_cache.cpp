#include "wallpaper/events/events_cache.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dayvane::wallpaper::events {

namespace {

constexpr std::string_view Signature = "dayvane-events-cache 1\n";
constexpr std::size_t MaxCacheBytes = 16 * 1024 * 1024;

std::string StatusKey(const std::string& path, const struct stat& status) {
    return path + "\n" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + "\n";
}

// The zone local times are given in: TZ where it is set, else what /etc/localtime names.
std::string Zone() {
    if (const char* zone = std::getenv("TZ"))
        return std::string("TZ=") + zone;
    char target[4096] = {};
    const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

void Field(std::string& text, std::string_view value) {
    text.append(std::to_string(value.size())).append("\n").append(value).append("\n");
}

// Reads one length-counted field, or gives false at the end or at damage.
bool NextField(std::string_view& text, std::string& value) {
    const std::size_t end = text.find('\n');
    std::size_t length = 0;
    if (end == std::string_view::npos)
        return false;
    const auto [at, error] = std::from_chars(text.data(), text.data() + end, length);
    if (error != std::errc() || at != text.data() + end || length > text.size() - end - 1 ||
        text.size() - end - 1 - length < 1 || text[end + 1 + length] != '\n')
        return false;
    value = text.substr(end + 1, length);
    text.remove_prefix(end + 1 + length + 1);
    return true;
}

bool Number(const std::string& text, int& number) {
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && at == text.data() + text.size();
}

// Entries: key, then the number of events and of problems, then each event's day, minute and
// summary, then each problem.
std::map<std::string, MonthEvents> Parse(std::string_view text) {
    std::map<std::string, MonthEvents> entries;
    if (!text.starts_with(Signature))
        return entries;
    text.remove_prefix(Signature.size());
    std::string key, count, problems, day, minute, summary;
    while (!text.empty()) {
        int events = 0, said = 0;
        if (!NextField(text, key) || !NextField(text, count) || !NextField(text, problems) ||
            !Number(count, events) || !Number(problems, said) || events < 0 || said < 0)
            return {};
        MonthEvents month;
        for (int n = 0; n < events; ++n) {
            int at = 0, start = 0;
            if (!NextField(text, day) || !NextField(text, minute) || !NextField(text, summary) ||
                !Number(day, at) || !Number(minute, start) || at < 1 || at > 31)
                return {};
            month.Days[static_cast<std::size_t>(at)].push_back({start, summary});
        }
        for (int n = 0; n < said; ++n) {
            if (!NextField(text, summary))
                return {};
            month.Problems.push_back(summary);
        }
        entries[key] = std::move(month);
    }
    return entries;
}

void Merge(MonthEvents& into, const MonthEvents& from) {
    for (std::size_t day = 1; day < into.Days.size(); ++day) {
        into.Days[day].insert(into.Days[day].end(), from.Days[day].begin(), from.Days[day].end());
        std::stable_sort(into.Days[day].begin(), into.Days[day].end(),
                         [](const DayEvent& a, const DayEvent& b) { return a.Minute < b.Minute; });
    }
    into.Problems.insert(into.Problems.end(), from.Problems.begin(), from.Problems.end());
}

} // namespace

std::string CalendarKey(const std::string& path, int year, int month) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return {};
    std::string key = std::to_string(year) + "-" + std::to_string(month) + "\n" + Zone() + "\n";
    if (!S_ISDIR(status.st_mode))
        return key + StatusKey(path, status);
    // A folder of events: every .ics file in it as it stands.
    key += StatusKey(path, status);
    for (const std::string& file : CalendarFilesIn(path)) {
        if (stat(file.c_str(), &status) != 0)
            return {};
        key += StatusKey(file, status);
    }
    return key;
}

EventsCache::EventsCache(std::filesystem::path file)
    : file_(std::move(file)), kept_(Parse(platform::ReadRegularFile(file_, MaxCacheBytes).Text)) {}

void EventsCache::Read(const std::string& path, int year, int month, MonthEvents& events) {
    const std::string key = CalendarKey(path, year, month);
    if (const auto found = kept_.find(key); !key.empty() && found != kept_.end()) {
        Merge(events, found->second);
        used_[key] = found->second;
        return;
    }
    MonthEvents read;
    ReadCalendar(path, year, month, read);
    readAnew_ = true;
    Merge(events, read);
    if (!key.empty())
        used_[key] = std::move(read);
}

void EventsCache::Save() const {
    // Only kept entries were used: the same keys, the same events.
    if (!readAnew_ && used_.size() == kept_.size())
        return;
    std::string text(Signature);
    for (const auto& [key, month] : used_) {
        std::size_t events = 0;
        for (const auto& day : month.Days)
            events += day.size();
        Field(text, key);
        Field(text, std::to_string(events));
        Field(text, std::to_string(month.Problems.size()));
        for (std::size_t day = 1; day < month.Days.size(); ++day) {
            for (const DayEvent& event : month.Days[day]) {
                Field(text, std::to_string(day));
                Field(text, std::to_string(event.Minute));
                Field(text, event.Summary);
            }
        }
        for (const std::string& problem : month.Problems)
            Field(text, problem);
    }
    try {
        platform::MakeFolders(file_.parent_path());
        platform::SaveFile(file_, text, "keep the events read in", platform::Readers::OwnerOnly);
    } catch (const platform::FileError&) {
        // costs the next run its time only
    }
}

} // namespace dayvane::wallpaper::events
