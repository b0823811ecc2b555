#pragma once

#include "platform/environment.h"

#include <QString>
#include <QStringList>

namespace dayvane::wallpaper::refresh {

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
// StartDailyRefresh does. A calendar that cannot be watched (UnwatchableBecause) is left out.
void WatchCalendars(const platform::Environment& environment, const QStringList& calendars,
                    const QString& program);

// Why a calendar cannot be watched, or empty where it can: a unit file is read line by line, a
// line that ends in a backslash goes on with the next, and blanks at either end are dropped, so
// a path with a line break or another control character, a trailing backslash or blanks at its
// ends cannot be named in one.
QString UnwatchableBecause(const QString& path);

// Whether the user's service manager takes a connection.
bool UserManagerAnswers(const platform::Environment& environment);

// The live page at each login: an XDG autostart entry, which every desktop here honours, runs
// `program` with --live start.
void WriteLiveAutostartEntry(const platform::Environment& environment, const QString& program);

// Starts `program` --live run as a user service that is started again after a crash, a few
// times at most, with the session's display and scale: the variables of this environment that
// name them. Gives false, having started nothing, where no user service manager answers. Raises
// as StartDailyRefresh does.
bool StartLiveService(const platform::Environment& environment, const QString& program);

// Stops the live page's service and removes it and the autostart entry.
void EndLiveService(const platform::Environment& environment);

} // namespace dayvane::wallpaper::refresh
