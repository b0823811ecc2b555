#pragma once

#include "calendar/generate_inputs.h"
#include "wallpaper/desktop_route.h"
#include "wallpaper/wallpaper_state.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dayvane::wallpaper {

// Where the job tells the user what it is doing, one line per step.
using StatusFunction = std::function<void(const QString& line)>;

struct RenderRequest {
    QString Page;
    QSize Size; // CSS pixels; the screen's device pixel ratio multiplies them
    std::optional<QDate> Today;
    // What the page was written with, where it is known: the background then shows each month
    // as that page would have it.
    std::optional<calendar::GenerateInputs> Inputs;
    // A run of the daily refresh: a background the user chose since on the desktop wins.
    bool Refresh = false;
    // Today's message and events on the picture, and the calendars the events come from.
    bool ShowToday = true;
    QStringList Calendars;
};

// The request with the user's choices of the Dayvane Background window: today's message and
// events, and the calendars shown; a broken settings file is said, and the defaults taken.
RenderRequest WithBackgroundSettings(RenderRequest request, const Environment& environment,
                                     const StatusFunction& status);

// Renders the page to a PNG file and nothing else.
void WriteImage(const RenderRequest& request, const QString& output, const StatusFunction& status);

// Renders the page and makes it the background through `route`, keeping the state for the
// daily refresh and enabling that refresh the first time. The previous background stays until
// a complete image is ready and is never replaced by a failed one.
void SetPageAsBackground(const RenderRequest& request, const Route& route,
                         const Environment& environment, const StatusFunction& status);

// Stops the daily refresh, and notes it, so that the next page set starts it again.
void StopDailyRefresh(const Environment& environment, const StatusFunction& status);

// The state the refresh works from; raises std::runtime_error when no background was set.
State LastSetState(const Environment& environment);

// The refresh's request: the last page set, with its kept inputs where the state says they are
// kept and they can be read (else said, and the month stays the page's).
RenderRequest RefreshRequest(const State& state, const Environment& environment,
                             const StatusFunction& status);

} // namespace dayvane::wallpaper
