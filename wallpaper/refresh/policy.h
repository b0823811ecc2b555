#pragma once

#include "wallpaper/client/route.h"
#include "wallpaper/render/request.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"

namespace dayvane::wallpaper {

// When the daily refresh sets the background, when it stops, and what it sets.

// Stops the refresh for good, since the user chose another background, and says so; the way
// the desktop placed its picture before our first set is put back.
void StopForTheUsersChoice(State last, const Route& route, const Places& places,
                           const platform::Environment& environment, const StatusFunction& status);

// Starts the daily refresh of `program` where it does not run yet, and again where it waits for
// a service manager that answers now. Either way the background is set: what goes wrong is
// said, never raised.
void KeepTheRefreshGoing(State next, const QStringList& calendars, const Places& places,
                         const platform::Environment& environment, const QString& program,
                         const StatusFunction& status);

// Stops the daily refresh, and notes it, so that the next page set starts it again. Where the
// desktop shows a background the user chose since, their way of placing it is put back.
void StopDailyRefresh(const platform::Environment& environment, const StatusFunction& status);

// The state the refresh works from; raises std::runtime_error when no background was set.
State LastSetState(const platform::Environment& environment);

// The refresh's request: the last page set, with its kept inputs where the state says they are
// kept and they can be read; where they cannot, that is said, the page is shown as written, and
// the inputs stay for the next refresh.
RenderRequest RefreshRequest(const State& state, const platform::Environment& environment,
                             const StatusFunction& status);

} // namespace dayvane::wallpaper
