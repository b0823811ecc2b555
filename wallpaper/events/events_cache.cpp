#include "wallpaper/events/events_cache.h"

#include "platform/environment.h"
#include "platform/regular_file.h"
#include "platform/saved_file.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/month_events_text.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper::events {

namespace {

// Names the reading too: what an earlier reader gave a calendar is read anew by this one.
constexpr std::string_view Signature = "dayvane-events-cache 3\n";

std::string Time(const timespec& time) {
    return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

// A file as it stands: an edit in place that keeps the size and puts the modification time back
// still moves the change time.
std::string StatusKey(const std::string& path, const struct stat& status) {
    return path + "\n" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + Time(status.st_mtim) + ":" +
           Time(status.st_ctim) + "\n";
}

// The zone local times are given in: TZ where it is set, else what /etc/localtime names.
std::string Zone() {
    if (const std::optional<std::string> zone = platform::ProcessVariable("TZ"))
        return "TZ=" + *zone;
    char target[4096] = {};
    const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// Entries: a key, then its month's events.
std::map<std::string, MonthEvents> Parse(std::string_view text) {
    std::map<std::string, MonthEvents> entries;
    if (!text.starts_with(Signature))
        return entries;
    text.remove_prefix(Signature.size());
    std::string key;
    while (!text.empty()) {
        MonthEvents month;
        if (!TakeField(text, key) || !TakeMonthEvents(text, month))
            return {};
        entries[key] = std::move(month);
    }
    return entries;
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

EventsCache::EventsCache(std::filesystem::path file, CalendarReading reading)
    : file_(std::move(file)), reading_(std::move(reading)),
      readText_(platform::ReadRegularFile(file_, MaxCacheBytes).Text), kept_(Parse(readText_)) {}

void EventsCache::Read(const std::string& path, int year, int month, MonthEvents& events) {
    const std::string key = CalendarKey(path, year, month);
    if (const auto found = kept_.find(key); !key.empty() && found != kept_.end()) {
        Merge(events, found->second);
        used_[key] = found->second;
        return;
    }
    MonthEvents read;
    const bool keep = reading_(path, year, month, read);
    Merge(events, read);
    if (key.empty() || !keep)
        return;
    used_[key] = std::move(read);
    const auto now = std::chrono::steady_clock::now();
    if (written_ && now - lastWrite_ < std::chrono::seconds(1))
        return; // kept with the next calendar, or by Save()
    written_ = true;
    lastWrite_ = now;
    // Kept at once, beside what was kept before and may yet be used.
    std::map<std::string, MonthEvents> all = kept_;
    for (const auto& [usedKey, usedMonth] : used_)
        all[usedKey] = usedMonth;
    Write(all);
}

void EventsCache::Save() {
    Write(used_);
}

void EventsCache::Write(const std::map<std::string, MonthEvents>& entries) {
    std::string text(Signature);
    for (const auto& [key, month] : entries) {
        std::string entry;
        AppendField(entry, key);
        AppendMonthEvents(entry, month);
        // What would not be read back is not written: such a calendar is read each time.
        if (text.size() + entry.size() <= MaxCacheBytes)
            text += entry;
    }
    if (text == readText_)
        return;
    try {
        platform::MakeFolders(file_.parent_path());
        // The cache holds the user's events: theirs alone, whatever an earlier file's mode was.
        struct stat status {};
        if (lstat(file_.c_str(), &status) == 0 && (status.st_mode & 077) != 0)
            unlink(file_.c_str());
        platform::SaveFile(file_, text, "keep the events read in", platform::Readers::OwnerOnly);
        readText_ = std::move(text);
    } catch (const platform::FileError&) {
        // costs the next run its time only
    }
}

} // namespace dayvane::wallpaper::events
