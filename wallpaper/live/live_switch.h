#pragma once

#include "platform/environment.h"
#include "wallpaper/desktops/route.h"
#include "wallpaper/month/request.h"
#include "wallpaper/protocol/status.h"
#include "wallpaper/screens/screen.h"
#include "wallpaper/state/state_file.h"

#include <QString>

namespace dayvane::wallpaper::live {

// Turning the live page on and off, and keeping it going with each set.

// What a set gives the desktop: the images of `next`, and, where the user has the page live and
// the desktop shows it through a wallpaper of ours (KDE Plasma), the address of the page drawn,
// the wallpaper installed. What stands in the way is said, and the images are given alone.
screens::Backdrop OnTheDesktop(const state::State& next, const desktops::Route& route,
                               const month::SetRequest& request,
                               const platform::Environment& environment,
                               const protocol::StatusFunction& status);

// After a set: where the user has the page live and the desktop lets a window of ours be its
// desktop, starts the live page unless it runs. What stands in the way is said, never raised.
void KeepTheLivePageGoing(const month::SetRequest& request,
                          const platform::Environment& environment,
                          const protocol::StatusFunction& status);

// What --live asks.
enum class LiveSwitch { On, Off, Start };

// --live on: the live page, from now on and at each login, where the session allows it; raises
// std::runtime_error saying why not where it does not, changing nothing. Gives true where a
// refresh is to follow, which shows it (Plasma's wallpaper takes the page from a set).
bool TurnLiveOn(const platform::Environment& environment, const protocol::StatusFunction& status);
// --live off: the picture alone again; the choice is kept.
void TurnLiveOff(const platform::Environment& environment, const protocol::StatusFunction& status);
// --live start, at login: starts it where the user has it on and a background is set.
void StartLiveAtLogin(const platform::Environment& environment,
                      const protocol::StatusFunction& status);
// --stop: ends the live page and what starts it; the user's choice stays, and the next set
// starts it again.
void EndLivePage(const platform::Environment& environment, const protocol::StatusFunction& status);

} // namespace dayvane::wallpaper::live
