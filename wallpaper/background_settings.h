#pragma once

#include "wallpaper/desktop_route.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace dayvane::wallpaper {

// What the Dayvane Background window lets the user choose, kept in
// $XDG_CONFIG_HOME/dayvane/background.conf.
struct BackgroundSettings {
    struct Calendar {
        QString Path; // an iCalendar file, or a folder of them
        bool Shown = false;

        bool operator==(const Calendar&) const = default;
    };

    // Today's message and today's events on the picture.
    bool ShowToday = true;
    QList<Calendar> Calendars;

    QStringList ShownCalendars() const;

    bool operator==(const BackgroundSettings&) const = default;
};

std::filesystem::path BackgroundSettingsFile(const Environment& environment);

// The settings, or the defaults with `problem` saying why where the file is broken; a broken
// file is replaced only when the user saves.
BackgroundSettings ReadBackgroundSettings(const Environment& environment, QString* problem);

// Keeps the settings durably; raises std::runtime_error saying why it cannot.
void SaveBackgroundSettings(const Environment& environment, const BackgroundSettings& settings);

// The calendars this computer's calendar programs keep in iCalendar files: the desktop
// calendar's local one, and the KDE calendar's "iCal file" resources.
QStringList FoundCalendars(const Environment& environment);

} // namespace dayvane::wallpaper
