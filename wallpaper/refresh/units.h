#pragma once

#include "platform/environment.h"

#include <QString>
#include <QStringList>

namespace dayvane::wallpaper {

// How the daily refresh was started.
enum class RefreshStart {
    Timer,    // the systemd user timer, and at each login
    LoginOnly // at each login: no user service manager answers
};

// Starts setting the last page again every day and at each login, so that today's highlight
// moves: the systemd user timer where the user's service manager answers, and an XDG autostart
// entry, which every desktop here honours at login, the timer or not; each runs `program`, the
// companion, with --refresh. Raises CommandFailure with systemctl's complaint when the manager
// answers but refuses, and platform::FileError when a unit cannot be written.
RefreshStart StartDailyRefresh(const platform::Environment& environment, const QString& program);

// Stops it, and removes the units and the autostart entry this program wrote.
void EndDailyRefresh(const platform::Environment& environment);

// Refreshes the background when one of the calendars changes, within seconds and at most once a
// second: a systemd path unit watching each file or folder, or none for no calendars, that runs
// `program` with --refresh. Nothing where no user service manager answers; raises as
// StartDailyRefresh does.
void WatchCalendars(const platform::Environment& environment, const QStringList& calendars,
                    const QString& program);

// Whether the user's service manager takes a connection.
bool UserManagerAnswers(const platform::Environment& environment);

} // namespace dayvane::wallpaper
