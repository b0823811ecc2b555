#include "wallpaper/events/events_cache.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/regular_file.h"
#include "platform/saved_file.h"
#include "wallpaper/events/ical_reader.h"
#include "wallpaper/events/month_events_text.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper::events {

namespace {

// Names the reading too: what an earlier reader gave a calendar is read anew by this one.
constexpr std::string_view Signature = "dayvane-events-cache 5\n";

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

// What an entry is kept under: the calendar, the month and the zone its times are in.
std::string EntryId(const std::string& path, int year, int month, const std::string& zone) {
    return std::to_string(year) + "-" + std::to_string(month) + "\n" + zone + "\n" + path;
}

bool Number(const std::string& text, std::int64_t& number) {
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && at == text.data() + text.size();
}

// Entries: an id, the key, when it was read, whether it ran out of time, then its month's events.
std::map<std::string, EventsCache::Entry> Parse(std::string_view text) {
    std::map<std::string, EventsCache::Entry> entries;
    if (!text.starts_with(Signature))
        return entries;
    text.remove_prefix(Signature.size());
    std::string id, readAt, slow;
    while (!text.empty()) {
        EventsCache::Entry entry;
        if (!TakeField(text, id) || !TakeField(text, entry.Key) || !TakeField(text, readAt) ||
            !Number(readAt, entry.ReadAt) || !TakeField(text, slow) ||
            !TakeMonthEvents(text, entry.Events))
            return {};
        entry.Slow = slow == "1";
        entries[id] = std::move(entry);
    }
    return entries;
}

std::int64_t WallClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch())
        .count();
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

EventsCache::EventsCache(std::filesystem::path file, Clock now)
    : file_(std::move(file)), now_(now ? std::move(now) : Clock(WallClock)), zone_(Zone()),
      readText_(platform::ReadRegularFile(file_, MaxCacheBytes).Text), kept_(Parse(readText_)) {}

std::optional<EventsCache::Entry> EventsCache::Find(const std::string& path, int year,
                                                    int month) const {
    const auto found = kept_.find(EntryId(path, year, month, zone_));
    return found == kept_.end() ? std::nullopt : std::optional(found->second);
}

void EventsCache::Keep(const std::string& path, int year, int month, Entry entry, bool read) {
    if (read)
        entry.ReadAt = now_();
    used_[EntryId(path, year, month, zone_)] = std::move(entry);
    if (!read)
        return; // nothing a later run could not find again: kept by Save()
    const auto now = std::chrono::steady_clock::now();
    if (written_ && now - lastWrite_ < std::chrono::seconds(1))
        return; // kept with the next calendar, or by Save()
    written_ = true;
    lastWrite_ = now;
    // Kept at once, beside what was kept before and may yet be used.
    std::map<std::string, Entry> all = kept_;
    for (const auto& [id, used] : used_)
        all[id] = used;
    Write(all);
}

void EventsCache::Save() {
    Write(used_);
}

void EventsCache::Write(const std::map<std::string, Entry>& entries) {
    std::string text(Signature);
    for (const auto& [id, entry] : entries) {
        std::string kept;
        AppendField(kept, id);
        AppendField(kept, entry.Key);
        AppendField(kept, std::to_string(entry.ReadAt));
        AppendField(kept, entry.Slow ? "1" : "0");
        AppendMonthEvents(kept, entry.Events);
        // What would not be read back is not written: such a calendar is read each time.
        if (text.size() + kept.size() <= MaxCacheBytes)
            text += kept;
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
