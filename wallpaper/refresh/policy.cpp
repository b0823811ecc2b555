#include "wallpaper/refresh/policy.h"

#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/state/kept_inputs.h"
#include "wallpaper/state/run_lock.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace dayvane::wallpaper::refresh {

namespace {

QString Sentence(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// The user's own background is placed as they had it before our first set spanned ours.
void PutBackUsersOptions(const desktops::Route& route, const state::State& last,
                         const protocol::StatusFunction& status) {
    try {
        desktops::PutBackPictureOptions(route, last.UsersOptions);
    } catch (const std::exception& error) {
        status(protocol::Warning(
            "How the desktop placed its picture before could not be put back: " + Sentence(error)));
    }
}

// The user chose a picture of their own for some of the desktop's picture settings: those that
// still name an image of ours get it too, so that none keeps a calendar that no refresh follows
// any more (the dark style's, say). Their placing comes back with it. Keeps the settings as they
// then are in `last`, as the user's own.
void TakeTheUsersChoice(state::State& last, const desktops::Route& route,
                        const protocol::StatusFunction& status) {
    PutBackUsersOptions(route, last, status);
    try {
        std::optional<std::vector<std::string>> shown =
            desktops::ShownPictures(route, last.Shown());
        if (!shown)
            return;
        const auto theirs = std::ranges::find_if(*shown, [&](const std::string& picture) {
            return !desktops::NamesAny(route, picture, last.Images());
        });
        if (theirs == shown->end())
            return;
        const std::string chosen = *theirs;
        std::vector<std::string> spread(shown->size());
        for (std::size_t n = 0; n < shown->size(); ++n) {
            if (desktops::NamesAny(route, (*shown)[n], last.Images()))
                spread[n] = (*shown)[n] = chosen;
        }
        desktops::PutPictures(route, last.Shown(), spread);
        last.UsersPictures = *shown;
    } catch (const std::exception& error) {
        status(protocol::Warning("Your picture could not be given to every setting of the "
                                 "desktop that showed the calendar: " +
                                 Sentence(error)));
    }
}

// Whether each of the user's pictures can be put back: it names no file, or one that is there.
bool StillThere(const desktops::Route& route, const std::string& picture) {
    const std::string file = desktops::FileShown(route, picture);
    std::error_code unknown;
    return !picture.empty() && (file.empty() || std::filesystem::exists(file, unknown));
}

// Puts back the background the user had before our first set, where its files are still there;
// a setting whose own picture is gone gets one that is. Says what it did.
void PutBackTheUsersBackground(state::State& state, const desktops::Route& route,
                               const protocol::StatusFunction& status) {
    const std::vector<std::string>& before = state.UsersPictures;
    const auto kept = std::ranges::find_if(
        before, [&](const std::string& picture) { return StillThere(route, picture); });
    if (kept == before.end()) {
        const auto gone = std::ranges::find_if(
            before, [](const std::string& picture) { return !picture.empty(); });
        status(gone == before.end()
                   ? QString("The calendar stays on the desktop, which did not say what it "
                             "showed before")
                   : "The calendar stays on the desktop, as your earlier picture " +
                         QString::fromStdString(desktops::FileShown(route, *gone)) + " is gone");
        return;
    }
    std::vector<std::string> back = before;
    for (std::string& picture : back) {
        if (!StillThere(route, picture))
            picture = *kept;
    }
    try {
        desktops::PutPictures(route, state.Shown(), back);
    } catch (const std::exception& error) {
        status(
            protocol::Warning("Your earlier background could not be put back: " + Sentence(error)));
        return;
    }
    PutBackUsersOptions(route, state, status);
    state.UsersPictures = back;
    state.DailyRefresh = state::State::Refresh::UsersChoice;
    status("Your earlier background is back on the desktop");
}

} // namespace

void StopForTheUsersChoice(state::State last, const desktops::Route& route,
                           const state::Places& places, const platform::Environment& environment,
                           const protocol::StatusFunction& status) {
    TakeTheUsersChoice(last, route, status);
    EndDailyRefresh(environment);
    last.DailyRefresh = state::State::Refresh::UsersChoice;
    state::WriteState(places.StateFile, last);
    status("The background was changed on the desktop: the daily refresh is stopped");
}

void KeepTheRefreshGoing(state::State next, const QStringList& calendars,
                         const state::Places& places, const platform::Environment& environment,
                         const QString& program, const protocol::StatusFunction& status) {
    for (const QString& calendar : calendars) {
        if (const QString why = UnwatchableBecause(calendar); !why.isEmpty())
            status(protocol::Warning(
                "The calendar " + calendar + " cannot be watched for changes, since " + why +
                ": its changes reach the background at the next daily refresh"));
    }
    const state::State::Refresh was = next.DailyRefresh;
    if (was == state::State::Refresh::On ||
        (was == state::State::Refresh::NoManager && !UserManagerAnswers(environment)))
        return;
    try {
        next.DailyRefresh = StartDailyRefresh(environment, program) == RefreshStart::Timer
                                ? state::State::Refresh::On
                                : state::State::Refresh::NoManager;
        WatchCalendars(environment, calendars, program);
    } catch (const std::exception& error) {
        status(protocol::Warning(
            "The background is set, but its daily refresh could not be started: " +
            Sentence(error)));
        return;
    }
    if (next.DailyRefresh == state::State::Refresh::NoManager)
        status(protocol::Warning(
            "The daily refresh needs the user's service manager, which does not answer "
            "here: the background will be refreshed at each login instead, so a new "
            "month and changes to your calendars reach it at your next login"));
    try {
        state::WriteState(places.StateFile, next);
    } catch (const std::exception& error) {
        status(protocol::Warning(
            "The background is set, but how its refresh stands could not be kept: " +
            Sentence(error)));
    }
}

void StopDailyRefresh(const platform::Environment& environment,
                      const protocol::StatusFunction& status) {
    const state::Places places = state::Places::For(environment);
    const state::RunLock lock(
        places.LockFile(), protocol::LockPatience, [&] { status(state::RunLock::WaitingLine); },
        protocol::LockHeldAtMost);
    // Ended before the lock's keeper lets the lock go, whatever holds it up.
    const process::Deadline wholeRun(protocol::OneRun,
                                     "Stopping the daily refresh did not end within " +
                                         std::to_string(protocol::OneRun.count()) +
                                         " seconds, and is stopped");
    EndDailyRefresh(environment);
    std::optional<state::State> state;
    try {
        state = state::ReadState(places.StateFile);
    } catch (const std::runtime_error&) {
        // a damaged state has no refresh to note; the next set replaces it
    }
    if (state)
        state->DailyRefresh = state::State::Refresh::Off;
    // A background the user chose since is theirs whole, with their placing; else theirs from
    // before our first set comes back, where it can.
    const std::optional<desktops::Route> route =
        state ? desktops::RouteNamed(state->Desktop) : std::nullopt;
    if (route && desktops::ChangedOnTheDesktop(*route, state->Shown())) {
        TakeTheUsersChoice(*state, *route, status);
        state->DailyRefresh = state::State::Refresh::UsersChoice;
    } else if (route) {
        PutBackTheUsersBackground(*state, *route, status);
    }
    if (state)
        state::WriteState(places.StateFile, *state);
    status("The daily refresh is stopped");
}

state::State LastSetState(const platform::Environment& environment) {
    const std::optional<state::State> state =
        state::ReadState(state::Places::For(environment).StateFile);
    if (!state)
        throw std::runtime_error("No background has been set yet");
    return *state;
}

month::SetRequest RefreshRequest(const state::State& state,
                                 const platform::Environment& environment,
                                 const protocol::StatusFunction& status) {
    month::SetRequest request;
    request.Page = QString::fromStdString(state.Page);
    request.Refresh = true;
    if (!state.FollowsMonth)
        return request;
    try {
        request.Inputs =
            state::ReadInputsFile(state::Places::For(environment).InputsFile(), "the kept inputs");
    } catch (const std::runtime_error& error) {
        request.KeptInputsUnread = true;
        status(protocol::Warning(Sentence(error) +
                                 "; the page is shown as it was written, and they are "
                                 "kept for the next refresh"));
    }
    return request;
}

} // namespace dayvane::wallpaper::refresh
