#pragma once

#include "calendar/generate_inputs.h"
#include "platform/environment.h"
#include "wallpaper/month/request.h"
#include "wallpaper/protocol/status.h"
#include "wallpaper/state/places.h"

#include <QDate>
#include <QString>

#include <filesystem>

namespace dayvane::wallpaper::month {

// The request with the user's choices of the Dayvane Background window: today's message and
// events, and the calendars shown; a broken settings file is said, and the defaults taken.
SetRequest WithBackgroundSettings(SetRequest request, const platform::Environment& environment,
                                  const protocol::StatusFunction& status);

// The page set while it is for today's month and there are no events to show, else the page of
// today's month written with its inputs (and the month's events) in the companion's own
// folder, with the days that have events; the page set is never written to. Raises
// std::runtime_error when that page cannot be written.
ShownPage PageToShow(const SetRequest& request, const state::Places& places,
                     const protocol::StatusFunction& status);

// Whether the inputs write the page of `day`'s month.
bool IsForMonthOf(const calendar::GenerateInputs& inputs, QDate day);

// Writes the page of `day`'s month with the inputs of the page set, `setPage`, into `file` of
// the companion's own: the same settings, messages and short dates, through the same Generate.
// A background image named relative to the set page is named from there. Raises
// std::runtime_error saying why the page could not be written.
void WriteMonthPage(const calendar::GenerateInputs& inputs, QDate day, const QString& setPage,
                    const std::filesystem::path& file);

} // namespace dayvane::wallpaper::month
