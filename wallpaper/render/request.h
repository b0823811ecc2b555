#pragma once

#include "calendar/generate_inputs.h"
#include "wallpaper/client/protocol.h"
#include "wallpaper/screens/screen.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dayvane::wallpaper {

// Where a run tells the user what it is doing, one line per step.
using StatusFunction = std::function<void(const QString& line)>;

// A status line that warns.
inline QString Warning(const QString& text) {
    return QString::fromUtf8(protocol::WarningPrefix.data(),
                             static_cast<qsizetype>(protocol::WarningPrefix.size())) +
           text;
}

// A page to render, and what the background shows with it.
struct RenderRequest {
    QString Page;
    // The screens to render for, the first screen's first: the session's, or one size for all.
    std::vector<Screen> Screens;
    std::optional<QDate> Today;
    // What the page was written with, where it is known: the background then shows each month
    // as that page would have it.
    std::optional<calendar::GenerateInputs> Inputs;
    // The kept inputs could not be read this time: the page set is shown, and they stay, to be
    // read again by the next refresh.
    bool KeptInputsUnread = false;
    // A run of the daily refresh: a background the user chose since on the desktop wins.
    bool Refresh = false;
    // Today's message and events on the picture, and the calendars the events come from.
    bool ShowToday = true;
    QStringList Calendars;
    // Every text of the image outlined so that it reads over any picture; the page is not touched.
    bool ReadableText = true;
};

} // namespace dayvane::wallpaper
