/*
 * Decides which page goes on the desktop: the one the user set, as it stands, or a fresh one
 * written for the month of the given day with that month's calendar events added.
 * WithBackgroundSettings comes first, since it puts the display switches and shown calendars into
 * the request, and PageToShow then reads them there. When a new page is due, PageToShow passes a
 * copy of the kept inputs, extended with events if there are some to show, to WriteMonthPage and
 * returns the written path with the days that have events.
 */
#include "wallpaper/month/page_to_show.h"

#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "platform/environment.h"
#include "platform/integer_text.h"
#include "platform/runtime_error.h"
#include "platform/saved_file.h"
#include "wallpaper/events/calendar_reader.h"
#include "wallpaper/events/calendars.h"
#include "wallpaper/events/day_text.h"
#include "wallpaper/events/events_cache.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/state/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dayvane::wallpaper::month {

namespace {

// A relative name as the set page's folder has it; addresses and absolute paths stay.
std::string NamedFrom(const std::string& image, const QString& setPage) {
    const QString name = QString::fromLocal8Bit(image.c_str());
    const bool relative =
        !name.isEmpty() && !name.contains(':') && !name.startsWith('/') && !name.startsWith('\\');
    if (!relative)
        return image;
    return QFileInfo(setPage).absoluteDir().absoluteFilePath(name).toLocal8Bit().toStdString();
}

// The calendars' events of the month of `day`, each calendar read by the reader beside this
// program within its own time and all of them within theirs, so many at once.
events::MonthEvents ReadEvents(const QStringList& sources, QDate day, const state::Places& places) {
    const std::string reader = platform::BesideThisProgram("dayvane-calendar-reader");
    events::EventsCache cache(places.EventsCache);
    std::vector<std::string> paths;
    for (const QString& source : sources)
        paths.push_back(source.toStdString());
    const events::MonthEvents read = events::ReadCalendars(
        paths, day.year(), day.month(), cache,
        [&](const std::string& path, int year, int month, std::chrono::milliseconds time,
            const std::string& keptKey) {
            return events::AskReader(reader, path, year, month, time, keptKey);
        },
        {protocol::CalendarDeadline, protocol::CalendarsDeadline, protocol::CalendarReadersAtOnce});
    // Comes after the reading, which is handed this cache; an exception from ReadCalendars skips
    // the save.
    cache.Save();
    return read;
}

// The days of the month that have events.
QList<int> DaysWithEvents(const events::MonthEvents& month) {
    QList<int> days;
    // Days is indexed by the day's own number, so slot 0 is passed over: a size of 32 covers days
    // 1 to 31.
    for (int day = 1; day < static_cast<int>(month.Days.size()); ++day) {
        if (!month.Days[static_cast<std::size_t>(day)].empty())
            days.push_back(day);
    }
    return days;
}

// The inputs with the month's events of the calendars shown after each day's own message, and
// the days that have them; what cannot be read is said, and the rest shown.
calendar::GenerateInputs WithEvents(calendar::GenerateInputs inputs, const QStringList& sources,
                                    QDate day, const state::Places& places,
                                    const protocol::StatusFunction& status, QList<int>& eventDays) {
    const events::MonthEvents month = ReadEvents(sources, day, places);
    for (const std::string& problem : month.Problems)
        status(protocol::Warning(QString::fromStdString(problem)));
    // The index is unchecked: Days needs a slot for every number up to LastDay, in shorter months
    // too.
    for (int n = calendar::DayMessages::FirstDay; n <= calendar::DayMessages::LastDay; ++n)
        inputs.Messages.Append(n, events::DayText(month.Days[static_cast<std::size_t>(n)]));
    eventDays = DaysWithEvents(month);
    return inputs;
}

} // namespace

SetRequest WithBackgroundSettings(SetRequest request, const platform::Environment& environment,
                                  const protocol::StatusFunction& status) {
    state::BackgroundSettings settings;
    // With broken settings the assignment never happens, so the defaults of `settings` go into the
    // request after a warning. Other exceptions reach the caller.
    try {
        settings = state::ReadBackgroundSettings(environment);
    } catch (const state::BrokenSettings& broken) {
        status(protocol::Warning(QString::fromStdString(broken.what())));
    }
    request.ShowToday = settings.ShowToday;
    request.ReadableText = settings.ReadableText;
    request.CoverScreen = settings.CoverScreen;
    request.Marks = settings.Marks;
    request.Live = settings.Live;
    request.Calendars = settings.ShownCalendars();
    return request;
}

ShownPage PageToShow(const SetRequest& request, const state::Places& places,
                     const protocol::StatusFunction& status) {
    const QDate today = request.Today;
    // Calendars count only while today's message is shown; with ShowToday off none is read.
    const bool events = request.ShowToday && !request.Calendars.isEmpty();
    // Without inputs no other month can be written, so the set page is returned whatever the day.
    // The two warnings are independent: a refresh leaves out the first but still gives the second.
    if (!request.Inputs) {
        // Said plainly, never silently: what no longer follows.
        if (!request.Refresh && !request.KeptInputsUnread)
            status(protocol::Warning(
                "The page was set without what it was written with: the background "
                "stays in the page's own month"));
        if (events)
            status(protocol::Warning(
                "The page was set without what it was written with: its calendars' "
                "events cannot be added"));
        return {request.Page, {}};
    }
    // Inputs for March 2025 on 14 March 2025 return the set page untouched; on 1 April a new page
    // is written. With events to show, it is written anew even within its own month.
    if (IsForMonthOf(*request.Inputs, today) && !events)
        return {request.Page, {}};
    status("Writing the page for " + QLocale::c().toString(today, "MMMM yyyy") + " ...");
    QList<int> eventDays;
    // WithEvents fills eventDays while the argument is evaluated, so the list is complete by the
    // return below; without events it stays empty.
    WriteMonthPage(
        events ? WithEvents(*request.Inputs, request.Calendars, today, places, status, eventDays)
               : *request.Inputs,
        today, request.Page, places.MonthPage());
    return {QString::fromStdString(places.MonthPage().string()), eventDays};
}

// The month index counts from zero, so December is 11 and becomes 12 to match QDate. A
// ConvertError counts as another month, which makes PageToShow write a new page.
bool IsForMonthOf(const calendar::GenerateInputs& inputs, QDate day) {
    try {
        return platform::StrToInt(inputs.Settings.YearText) == day.year() &&
               static_cast<int>(calendar::IndexOf(inputs.Settings.MonthIndex)) + 1 == day.month();
    } catch (const platform::ConvertError&) {
        return false;
    }
}

void WriteMonthPage(const calendar::GenerateInputs& inputs, QDate day, const QString& setPage,
                    const std::filesystem::path& file) {
    calendar::CalendarSettings settings = inputs.Settings;
    settings.DestinationText = file.string();
    settings.YearText = std::to_string(day.year());
    settings.MonthIndex = calendar::ChoiceAt<calendar::Month>(day.month() - 1);
    // The new page lies in a different folder from the set page, so a relative picture name is
    // made absolute from the set page's folder.
    settings.BackgroundImage = NamedFrom(settings.BackgroundImage, setPage);
    platform::MakeFolders(file.parent_path());
    // The page holds the user's messages and events: theirs alone to read, as the kept inputs
    // are, whatever an earlier version left.
    const int made =
        open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (made >= 0) {
        // The mode given to open applies only to a file it creates; this narrows one that was
        // already there, before Generate writes into it.
        fchmod(made, 0600);
        close(made);
    }
    // Progress goes nowhere: the callback is empty. Dates are read for the year being written, not
    // the one in the kept inputs.
    calendar::ProgressRange bar;
    const calendar::GenerateContext context{bar, [](const auto&, const auto&) {},
                                            platform::DateReader{inputs.Dates, day.year()}};
    try {
        calendar::Generate(settings, inputs.Messages, context);
    } catch (const platform::RuntimeError& error) {
        throw std::runtime_error("The page for " +
                                 QLocale::c().toString(day, "MMMM yyyy").toStdString() +
                                 " could not be written to " + file.string() + ": " + error.what());
    }
}

} // namespace dayvane::wallpaper::month
