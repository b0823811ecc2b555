/*
 * Reads several calendars for one month on a few threads and merges what they gave into one set of
 * events and problems. Readers draw indices from a shared order, call `ask` outside the lock and
 * put each answer in its calendar's slot. Once they are joined, one pass over the slots in the
 * order of `paths` merges the events, falls back on kept readings and tells the cache what to
 * carry over.
 */
#include "wallpaper/events/calendars.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace dayvane::wallpaper::events {

namespace {

using Clock = std::chrono::steady_clock;

// When a reading was made, as the user's clock shows it.
std::string WhenRead(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    // localtime_r, unlike localtime, need not look at TZ by itself.
    tzset(); // the zone as it is now set
    std::tm local{};
    localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

} // namespace

MonthEvents ReadCalendars(const std::vector<std::string>& paths, int year, int month,
                          EventsCache& cache, const AskCalendar& ask,
                          const CalendarsBudget& budget) {
    const std::size_t count = paths.size();
    std::vector<std::optional<EventsCache::Entry>> kept(count);
    for (std::size_t n = 0; n < count; ++n)
        kept[n] = cache.Find(paths[n], year, month);
    // Those that ran out of time last run go last: they cannot take the others' time again.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so both groups keep the order of `paths`: of three calendars with only the first
    // slow, the order is 1, 2, 0.
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t n) { return !(kept[n] && kept[n]->Slow); });

    // Side by side, each reader taking the next calendar: one that hangs holds up its own reader
    // only, for its own time at most.
    const Clock::time_point end = Clock::now() + budget.All;
    std::vector<std::optional<CalendarAnswer>> answers(count);
    std::mutex taking;
    std::size_t next = 0;
    const auto read = [&] {
        for (;;) {
            std::size_t n = 0;
            {
                const std::lock_guard lock(taking);
                if (next == count)
                    return;
                n = order[next++];
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            // The slot stays empty, which the merge below takes as not reached.
            if (left.count() <= 0)
                continue; // not reached in the time of all
            // Called without the lock, or the calendars would be read one after another. With 5 s
            // for each and 2 s left of all, this one gets 2 s.
            CalendarAnswer answer =
                ask(paths[n], year, month, std::min(budget.Each, left),
                    kept[n] && kept[n]->HasReading() ? kept[n]->Key : std::string());
            // Guards the cache too, which readers change here; the answer is copied into it before
            // it is moved to its slot.
            const std::lock_guard lock(taking);
            if (answer.Result == CalendarAnswer::Outcome::Read && !answer.Key.empty())
                cache.Keep(paths[n], year, month, {answer.Key, answer.Events, 0, false}, true);
            answers[n] = std::move(answer);
        }
    };
    std::vector<std::thread> readers;
    // Starts at 1 because this thread reads as well: 4 at once with 2 calendars adds one thread.
    for (std::size_t n = 1; n < std::min(budget.AtOnce, count); ++n)
        readers.emplace_back(read);
    read();
    for (std::thread& reader : readers)
        reader.join();

    MonthEvents events;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string calendar = "The calendar " + paths[n] + " ";
        EventsCache::Entry entry = kept[n].value_or(EventsCache::Entry{});
        // Not read now: its last reading stands, said to be from then.
        const auto asReadBefore = [&](const std::string& why, bool slow) {
            if (entry.HasReading()) {
                Merge(events, entry.Events);
                events.Problems.push_back(calendar + why + "; its events as read on " +
                                          WhenRead(entry.ReadAt) + " are shown");
            } else {
                events.Problems.push_back(calendar + why + ", and is left out");
            }
            // Kept even without a reading, so that the next run still puts a slow calendar last.
            entry.Slow = slow;
            cache.Keep(paths[n], year, month, entry, false);
        };
        if (!answers[n]) {
            // Rounded up: 1500 ms is told as 2 seconds.
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(budget.All).count();
            // The earlier slow mark stands, as not being reached tells nothing about this
            // calendar.
            asReadBefore("was not read: the calendars read before it took all of " +
                             std::to_string(seconds) + " seconds there are",
                         entry.Slow);
            continue;
        }
        const CalendarAnswer& answer = *answers[n];
        switch (answer.Result) {
        case CalendarAnswer::Outcome::Read:
            Merge(events, answer.Events);
            // Without a key the new reading was not cached above, so the older entry is carried
            // over, no longer slow.
            if (answer.Key.empty() && kept[n]) {
                entry.Slow = false;
                cache.Keep(paths[n], year, month, entry, false);
            }
            break;
        case CalendarAnswer::Outcome::Unchanged:
            Merge(events, entry.Events);
            entry.Slow = false;
            cache.Keep(paths[n], year, month, entry, false);
            break;
        case CalendarAnswer::Outcome::OutOfTime:
            asReadBefore(answer.Why, true);
            break;
        case CalendarAnswer::Outcome::Failed:
            events.Problems.push_back(calendar + answer.Why + ", and is left out");
            // The older reading is not shown, but stays in the cache for later runs.
            if (kept[n])
                cache.Keep(paths[n], year, month, entry, false);
            break;
        }
    }
    return events;
}

} // namespace dayvane::wallpaper::events
