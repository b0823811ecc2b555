#include "wallpaper/background_job.h"

#include "wallpaper/background_settings.h"
#include "wallpaper/calendars/events_cache.h"
#include "wallpaper/calendars/month_events.h"
#include "wallpaper/daily_refresh.h"
#include "wallpaper/desktop_setter.h"
#include "wallpaper/file_error.h"
#include "wallpaper/kept_inputs.h"
#include "wallpaper/month_page.h"
#include "wallpaper/page_renderer.h"
#include "wallpaper/run_lock.h"
#include "wallpaper/saved_file.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dayvane::wallpaper {

namespace {

namespace fs = std::filesystem;

// A run that waits for another gives up after this: longer than any run takes when nothing
// hangs, and every step of one that hangs has a deadline of its own.
constexpr std::chrono::minutes LockPatience(5);
const QString WaitingLine = "Waiting for another run to finish setting the background ...";

// A grab that holds one colour only has lost the page on the way.
bool IsBlank(const QImage& image) {
    // The grab has 32 bits to a pixel: read as it is, not through a converted copy.
    if (image.depth() != 32)
        return IsBlank(image.convertToFormat(QImage::Format_RGB32));
    const auto first = *reinterpret_cast<const quint32*>(image.constScanLine(0));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(),
                         [first](quint32 pixel) { return pixel == first; }))
            return false;
    }
    return true;
}

// Renders the page `source` gives once the engine is up.
Rendering Render(const RenderRequest& request, const StatusFunction& status,
                 const std::function<QString()>& source) {
    QString page;
    Rendering rendering = RenderPage(
        [&] {
            page = source();
            status("Rendering " + page + " ...");
            return page;
        },
        request.Size, request.Today, request.ShowToday);
    if (IsBlank(rendering.Image))
        throw std::runtime_error("The page " + page.toStdString() + " rendered blank");
    for (const QString& file : rendering.LeftOut)
        status("Left out of the page, as it is not a regular file: " + file);
    if (rendering.NotForThisMonth)
        status("The page is not for the current month: no day is highlighted");
    return rendering;
}

void Save(Rendering& rendering, const fs::path& file) {
    const QByteArray png = rendering.Png.get();
    SaveFile(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
             "write the image");
}

QString Path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// What the desktop may show before this run: the image of the last state, and those runs cut
// short between setting the desktop and keeping their state may have left it with.
struct Before {
    std::optional<State> Last;
    std::vector<State> Pending;
    std::vector<fs::path> PendingFiles;

    std::vector<fs::path> Images() const {
        std::vector<fs::path> images;
        if (Last)
            images.emplace_back(Last->Image);
        for (const State& state : Pending)
            images.emplace_back(state.Image);
        return images;
    }
};

Before ReadBefore(const Places& places, const StatusFunction& status) {
    Before before;
    // A damaged state is said and replaced: it can name nothing the desktop shows.
    try {
        before.Last = ReadState(places.StateFile);
    } catch (const std::runtime_error& error) {
        status(QString::fromStdString(error.what()) + "; it is written anew");
    }
    before.PendingFiles = places.PendingFiles();
    for (const fs::path& file : before.PendingFiles) {
        try {
            if (const std::optional<State> pending = ReadState(file))
                before.Pending.push_back(*pending);
        } catch (const std::runtime_error&) {
            // a pending state is saved whole or not at all; one that is not a state names nothing
        }
    }
    return before;
}

// The page must be one the state can name, and readable where it is to be shown, before
// anything is done.
void CheckPage(const QString& page, bool shown) {
    if (page.contains('\n'))
        throw std::runtime_error("The page's name holds a line break: " + page.toStdString());
    const QFileInfo file(page);
    if (shown && (!file.isFile() || !file.isReadable()))
        throw std::runtime_error("The page " + page.toStdString() + " cannot be read");
}

// A state that is a folder could never be replaced once the desktop shows the new image.
void CheckPlaces(const Places& places) {
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(places.StateFile, ignored)))
        throw std::runtime_error("The state file " + places.StateFile.string() +
                                 " is a folder; nothing was changed");
}

// The inputs with the month's events of the calendars shown after each day's own message;
// what cannot be read is said, and the rest shown.
calendar::GenerateInputs WithEvents(calendar::GenerateInputs inputs, const QStringList& sources,
                                    QDate day, const Places& places, const StatusFunction& status) {
    calendars::EventsCache cache(places.EventsCache);
    calendars::MonthEvents events;
    for (const QString& source : sources)
        cache.AddCalendar(source.toStdString(), day.year(), day.month(), events);
    cache.Save();
    for (const std::string& problem : events.Problems)
        status(QString::fromStdString(problem));
    for (int n = calendar::DayMessages::FirstDay; n <= calendar::DayMessages::LastDay; ++n)
        inputs.Messages.Append(n, calendars::DayText(events.Days[static_cast<std::size_t>(n)]));
    return inputs;
}

// The page set while it is for today's month and there are no events to show, else the page of
// today's month written with its inputs (and the month's events) in the companion's own
// folder; the page set is never written to.
QString PageToShow(const RenderRequest& request, const Places& places,
                   const StatusFunction& status) {
    const QDate today = request.Today.value_or(QDate::currentDate());
    const bool events = request.ShowToday && !request.Calendars.isEmpty();
    if (!request.Inputs) {
        if (events)
            status("The page was set without what it was written with: its calendars' events "
                   "cannot be added");
        return request.Page;
    }
    if (IsForMonthOf(*request.Inputs, today) && !events)
        return request.Page;
    status("Writing the page for " + QLocale::c().toString(today, "MMMM yyyy") + " ...");
    WriteMonthPage(events ? WithEvents(*request.Inputs, request.Calendars, today, places, status)
                          : *request.Inputs,
                   today, request.Page, places.MonthPage());
    return Path(places.MonthPage());
}

// Whether the user has chosen another background on the desktop since the last one of ours.
// A desktop that cannot be read back keeps being set.
bool ChangedOnTheDesktop(const Route& route, const State& last) {
    try {
        const std::optional<bool> shows = ShowsImage(route, QString::fromStdString(last.Image));
        return shows && !*shows;
    } catch (const std::runtime_error&) {
        return false; // a desktop that cannot be asked now is not taken to have changed
    }
}

void StopForTheUsersChoice(State last, const Places& places, const Environment& environment,
                           const StatusFunction& status) {
    EndDailyRefresh(environment);
    last.DailyRefresh = State::Refresh::Off;
    WriteState(places.StateFile, last);
    status("The background was changed on the desktop: the daily refresh is stopped");
}

// Starts the daily refresh where it does not run yet, and again where it waits for a service
// manager that answers now. Either way the background is set: what goes wrong is said.
void KeepTheRefreshGoing(State next, const QStringList& calendars, const Places& places,
                         const Environment& environment, const StatusFunction& status) {
    const State::Refresh was = next.DailyRefresh;
    if (was == State::Refresh::On ||
        (was == State::Refresh::NoManager && !UserManagerAnswers(environment)))
        return;
    try {
        next.DailyRefresh = StartDailyRefresh(environment) == RefreshStart::Timer
                                ? State::Refresh::On
                                : State::Refresh::NoManager;
        WatchCalendars(environment, calendars);
    } catch (const std::exception& error) {
        status("The background is set, but its daily refresh could not be started: " +
               QString::fromStdString(error.what()));
        return;
    }
    if (next.DailyRefresh == State::Refresh::NoManager)
        status("The daily refresh needs the user's service manager, which does not answer here: "
               "the background will be refreshed at each login instead");
    try {
        WriteState(places.StateFile, next);
    } catch (const std::exception& error) {
        status("The background is set, but how its refresh stands could not be kept: " +
               QString::fromStdString(error.what()));
    }
}

void Remove(const fs::path& file) {
    std::error_code ignored; // the failure being reported is the one to tell
    fs::remove(file, ignored);
}

// After the desktop refused the new image: the previous one is put back the same way where the
// desktop may already name the new one, so that it never names a missing file. Gives the
// sentence to add to the failure.
std::string Undo(const Route& route, const Before& before, const fs::path& image,
                 const fs::path& pending, const SetFailure& failure) {
    const bool sameDesktop = before.Last && before.Last->Desktop == route.Name;
    if (failure.Touched() && !sameDesktop)
        return "; the new image stays at " + image.string() + ", which the desktop may show";
    if (failure.Touched()) {
        try {
            SetBackground(route, QString::fromStdString(before.Last->Image));
        } catch (const std::exception& again) {
            return "; the previous background could not be put back either (" +
                   std::string(again.what()) + "), so the new image stays at " + image.string();
        }
    }
    Remove(pending);
    Remove(Places::InputsOf(pending));
    Remove(image);
    return failure.Touched() ? "; the previous background was put back" : "";
}

} // namespace

void WriteImage(const RenderRequest& request, const QString& output, const StatusFunction& status) {
    const fs::path file = output.toStdString();
    RefuseAnythingButARegularFile(file, "write the image");
    Rendering rendering = Render(request, status, [&] { return request.Page; });
    Save(rendering, file);
    status("Wrote " + output);
}

void SetPageAsBackground(const RenderRequest& request, const Route& route,
                         const Environment& environment, const StatusFunction& status) {
    // Everything that can be checked is checked before the desktop is touched.
    const Places places = Places::For(environment);
    CheckPlaces(places);
    CheckPage(request.Page, !request.Inputs);
    const RunLock lock(places.LockFile(), LockPatience, [&] { status(WaitingLine); });
    const Before before = ReadBefore(places, status);
    if (request.Refresh && before.Last && ChangedOnTheDesktop(route, *before.Last)) {
        StopForTheUsersChoice(*before.Last, places, environment, status);
        return;
    }
    RemoveImagesExcept(places.ImageFolder, before.Images());

    // The month's page is written, its calendars read, while the engine starts.
    std::future<QString> shown =
        std::async(std::launch::async, [&] { return PageToShow(request, places, status); });
    Rendering rendering = Render(request, status, [&] { return shown.get(); });
    const fs::path image = ReserveImagePath(places.ImageFolder);
    State next{QFileInfo(request.Page).absoluteFilePath().toStdString(),
               route.Name,
               image.string(),
               request.Size.width(),
               request.Size.height(),
               rendering.Image.devicePixelRatio(),
               before.Last ? before.Last->DailyRefresh : State::Refresh::Off,
               request.Inputs.has_value()};
    const fs::path pending = places.NewPendingFile();
    try {
        // On disk for good before the desktop is pointed at it, and the state that names it too.
        Save(rendering, image);
        WriteState(pending, next);
        if (request.Inputs)
            KeepInputs(Places::InputsOf(pending), *request.Inputs);
    } catch (...) {
        Remove(image);
        Remove(pending);
        Remove(Places::InputsOf(pending));
        throw;
    }

    status("Setting the " + QString::fromStdString(route.Name) + " background ...");
    try {
        SetBackground(route, Path(image));
    } catch (const SetFailure& failure) {
        throw std::runtime_error(failure.what() + Undo(route, before, image, pending, failure));
    }
    // The desktop shows the new image: from here on nothing is a failure. A state that cannot
    // be kept stays pending, and the next run keeps the image it names.
    try {
        if (request.Inputs)
            CommitState(Places::InputsOf(pending), places.InputsFile());
        else
            Remove(places.InputsFile());
        CommitState(pending, places.StateFile);
        // The desktop names this run's image now: what runs cut short left names nothing.
        for (const fs::path& earlier : before.PendingFiles) {
            Remove(earlier);
            Remove(Places::InputsOf(earlier));
        }
        std::vector<fs::path> kept = before.Images();
        kept.push_back(image);
        RemoveImagesExcept(places.ImageFolder, kept);
    } catch (const std::exception& error) {
        status("The background is set, but its state could not be kept: " +
               QString::fromStdString(error.what()));
    }

    KeepTheRefreshGoing(next, request.Calendars, places, environment, status);
    QString done =
        "Set as the " + QString::fromStdString(route.Name) + " background: " + Path(image);
    if (rendering.NotForThisMonth)
        done += " (the page is not for the current month)";
    status(done);
}

void StopDailyRefresh(const Environment& environment, const StatusFunction& status) {
    const Places places = Places::For(environment);
    const RunLock lock(places.LockFile(), LockPatience, [&] { status(WaitingLine); });
    EndDailyRefresh(environment);
    std::optional<State> state;
    try {
        state = ReadState(places.StateFile);
    } catch (const std::runtime_error&) {
        // a damaged state has no refresh to note; the next set replaces it
    }
    if (state && state->DailyRefresh != State::Refresh::Off) {
        state->DailyRefresh = State::Refresh::Off;
        WriteState(places.StateFile, *state);
    }
    status("The daily refresh is stopped");
}

State LastSetState(const Environment& environment) {
    const std::optional<State> state = ReadState(Places::For(environment).StateFile);
    if (!state)
        throw std::runtime_error("No background has been set yet");
    return *state;
}

RenderRequest WithBackgroundSettings(RenderRequest request, const Environment& environment,
                                     const StatusFunction& status) {
    QString problem;
    const BackgroundSettings settings = ReadBackgroundSettings(environment, &problem);
    if (!problem.isEmpty())
        status(problem);
    request.ShowToday = settings.ShowToday;
    request.Calendars = settings.ShownCalendars();
    return request;
}

RenderRequest RefreshRequest(const State& state, const Environment& environment,
                             const StatusFunction& status) {
    RenderRequest request;
    request.Page = QString::fromStdString(state.Page);
    request.Refresh = true;
    if (!state.FollowsMonth)
        return request;
    const Places places = Places::For(environment);
    try {
        request.Inputs = ReadKeptInputs(places.InputsFile());
    } catch (const std::runtime_error& error) {
        status(QString::fromStdString(error.what()) + "; the month shown stays the page's own");
    }
    return request;
}

} // namespace dayvane::wallpaper
