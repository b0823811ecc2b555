#pragma once

#include "wallpaper/desktop_route.h"

#include <QStringList>

namespace dayvane::wallpaper {

// How the daily refresh was started.
enum class RefreshStart {
    Timer,    // the systemd user timer, and at each login
    LoginOnly // at each login: no user service manager answers
};

// Starts setting the last page again every day and at each login, so that today's highlight
// moves: the systemd user timer where the user's service manager answers, and an XDG autostart
// entry, which every desktop here honours at login, the timer or not. Raises
// std::runtime_error with systemctl's complaint when the manager answers but refuses.
RefreshStart StartDailyRefresh(const Environment& environment);

// Stops it, and removes the units and the autostart entry this program wrote.
void EndDailyRefresh(const Environment& environment);

// Refreshes the background when one of the calendars changes, within seconds and at most once a
// second: a systemd path unit watching each file or folder, or none for no calendars. Nothing
// where no user service manager answers; raises std::runtime_error when it refuses.
void WatchCalendars(const Environment& environment, const QStringList& calendars);

// Whether the user's service manager takes a connection.
bool UserManagerAnswers(const Environment& environment);

} // namespace dayvane::wallpaper
