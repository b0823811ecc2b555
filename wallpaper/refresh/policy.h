#pragma once

#include "wallpaper/desktops/route.h"
#include "wallpaper/month/request.h"
#include "wallpaper/protocol/status.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"

namespace dayvane::wallpaper::refresh {

// When the daily refresh sets the background, when it stops, and what it sets.

// Stops the refresh for good, since the user chose another background, and says so; the way
// the desktop placed its picture before our first set is put back.
void StopForTheUsersChoice(state::State last, const desktops::Route& route,
                           const state::Places& places, const platform::Environment& environment,
                           const protocol::StatusFunction& status);

// Starts the daily refresh of `program` where it does not run yet, and again where it waits for
// a service manager that answers now. Either way the background is set: what goes wrong is
// said, never raised.
void KeepTheRefreshGoing(state::State next, const QStringList& calendars,
                         const state::Places& places, const platform::Environment& environment,
                         const QString& program, const protocol::StatusFunction& status);

// Stops the daily refresh, and notes it, so that the next page set starts it again. Where the
// desktop shows a background the user chose since, their way of placing it is put back.
void StopDailyRefresh(const platform::Environment& environment,
                      const protocol::StatusFunction& status);

// The state the refresh works from; raises std::runtime_error when no background was set.
state::State LastSetState(const platform::Environment& environment);

// The refresh's request: the last page set, with its kept inputs where the state says they are
// kept and they can be read; where they cannot, that is said, the page is shown as written, and
// the inputs stay for the next refresh.
month::SetRequest RefreshRequest(const state::State& state,
                                 const platform::Environment& environment,
                                 const protocol::StatusFunction& status);

} // namespace dayvane::wallpaper::refresh
