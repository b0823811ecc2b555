#pragma once

#include "calendar/generate_inputs.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/screens/screen.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dayvane::wallpaper::month {

// A page to render, and what the background shows with it.
struct SetRequest {
    QString Page;
    // The screens to render for, the first screen's first: the session's, or one size for all.
    std::vector<screens::Screen> Screens;
    // The day the picture shows as today, read once for the whole run: the page written and the
    // page drawn agree on it at midnight too.
    QDate Today;
    // What the page was written with, where it is known: the background then shows each month
    // as that page would have it.
    std::optional<calendar::GenerateInputs> Inputs;
    // The kept inputs could not be read this time: the page set is shown, and they stay, to be
    // read again by the next refresh.
    bool KeptInputsUnread = false;
    // A run of the daily refresh: a background the user chose since on the desktop wins.
    bool Refresh = false;
    // The last set's page again (the refresh, the way back): where a set cut off after the
    // desktop took its image is completed first, the page it set is the one shown.
    bool FromState = false;
    // Today's message and events on the picture, and the calendars the events come from.
    bool ShowToday = true;
    QStringList Calendars;
    // Every text of the image on a panel that makes it read over any picture; the page is not
    // touched.
    bool ReadableText = true;
    // The page's picture covers each screen, centred and cropped, instead of the page's tiles.
    bool CoverScreen = true;
    // Each day of the month that has events marked beneath its number.
    bool Marks = true;
    // The page lives on the desktop, where the desktop lets it, as well as being its picture.
    bool Live = false;
};

// The page a run shows, and the days of its month that have events, for the picture's marks.
struct ShownPage {
    QString File;
    QList<int> EventDays;
};

} // namespace dayvane::wallpaper::month
