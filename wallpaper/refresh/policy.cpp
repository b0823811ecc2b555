#include "wallpaper/refresh/policy.h"

#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/state/kept_inputs.h"
#include "wallpaper/state/run_lock.h"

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

} // namespace

void StopForTheUsersChoice(state::State last, const desktops::Route& route,
                           const state::Places& places, const platform::Environment& environment,
                           const protocol::StatusFunction& status) {
    PutBackUsersOptions(route, last, status);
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
    // Ours keeps the placement it needs; a background the user chose since gets theirs back.
    const std::optional<desktops::Route> route =
        state ? desktops::RouteNamed(state->Desktop) : std::nullopt;
    if (route && desktops::ChangedOnTheDesktop(*route, state->Shown()))
        PutBackUsersOptions(*route, *state, status);
    if (state && state->DailyRefresh != state::State::Refresh::Off) {
        state->DailyRefresh = state::State::Refresh::Off;
        state::WriteState(places.StateFile, *state);
    }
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
