#include "wallpaper/refresh/policy.h"

#include "wallpaper/client/protocol.h"
#include "wallpaper/desktop_setter.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/state/kept_inputs.h"
#include "wallpaper/state/run_lock.h"

#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

QString Sentence(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// The user's own background is placed as they had it before our first set spanned ours.
void PutBackUsersOptions(const Route& route, const State& last, const StatusFunction& status) {
    try {
        PutBackPictureOptions(route, last.UsersOptions);
    } catch (const std::exception& error) {
        status(Warning("How the desktop placed its picture before could not be put back: " +
                       Sentence(error)));
    }
}

} // namespace

void StopForTheUsersChoice(State last, const Route& route, const Places& places,
                           const platform::Environment& environment, const StatusFunction& status) {
    PutBackUsersOptions(route, last, status);
    EndDailyRefresh(environment);
    last.DailyRefresh = State::Refresh::UsersChoice;
    WriteState(places.StateFile, last);
    status("The background was changed on the desktop: the daily refresh is stopped");
}

void KeepTheRefreshGoing(State next, const QStringList& calendars, const Places& places,
                         const platform::Environment& environment, const QString& program,
                         const StatusFunction& status) {
    for (const QString& calendar : calendars) {
        if (const QString why = UnwatchableBecause(calendar); !why.isEmpty())
            status(Warning("The calendar " + calendar + " cannot be watched for changes, since " +
                           why + ": its changes reach the background at the next daily refresh"));
    }
    const State::Refresh was = next.DailyRefresh;
    if (was == State::Refresh::On ||
        (was == State::Refresh::NoManager && !UserManagerAnswers(environment)))
        return;
    try {
        next.DailyRefresh = StartDailyRefresh(environment, program) == RefreshStart::Timer
                                ? State::Refresh::On
                                : State::Refresh::NoManager;
        WatchCalendars(environment, calendars, program);
    } catch (const std::exception& error) {
        status(Warning("The background is set, but its daily refresh could not be started: " +
                       Sentence(error)));
        return;
    }
    if (next.DailyRefresh == State::Refresh::NoManager)
        status(Warning("The daily refresh needs the user's service manager, which does not answer "
                       "here: the background will be refreshed at each login instead, so a new "
                       "month and changes to your calendars reach it at your next login"));
    try {
        WriteState(places.StateFile, next);
    } catch (const std::exception& error) {
        status(Warning("The background is set, but how its refresh stands could not be kept: " +
                       Sentence(error)));
    }
}

void StopDailyRefresh(const platform::Environment& environment, const StatusFunction& status) {
    const Places places = Places::For(environment);
    const RunLock lock(places.LockFile(), protocol::LockPatience,
                       [&] { status(RunLock::WaitingLine); });
    EndDailyRefresh(environment);
    std::optional<State> state;
    try {
        state = ReadState(places.StateFile);
    } catch (const std::runtime_error&) {
        // a damaged state has no refresh to note; the next set replaces it
    }
    // Ours keeps the placement it needs; a background the user chose since gets theirs back.
    const std::optional<Route> route = state ? RouteNamed(state->Desktop) : std::nullopt;
    if (route && ChangedOnTheDesktop(*route, state->Shown()))
        PutBackUsersOptions(*route, *state, status);
    if (state && state->DailyRefresh != State::Refresh::Off) {
        state->DailyRefresh = State::Refresh::Off;
        WriteState(places.StateFile, *state);
    }
    status("The daily refresh is stopped");
}

State LastSetState(const platform::Environment& environment) {
    const std::optional<State> state = ReadState(Places::For(environment).StateFile);
    if (!state)
        throw std::runtime_error("No background has been set yet");
    return *state;
}

RenderRequest RefreshRequest(const State& state, const platform::Environment& environment,
                             const StatusFunction& status) {
    RenderRequest request;
    request.Page = QString::fromStdString(state.Page);
    request.Refresh = true;
    if (!state.FollowsMonth)
        return request;
    try {
        request.Inputs = ReadInputsFile(Places::For(environment).InputsFile(), "the kept inputs");
    } catch (const std::runtime_error& error) {
        request.KeptInputsUnread = true;
        status(Warning(Sentence(error) + "; the page is shown as it was written, and they are "
                                         "kept for the next refresh"));
    }
    return request;
}

} // namespace dayvane::wallpaper
