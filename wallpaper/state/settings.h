#pragma once

#include "platform/environment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <stdexcept>

namespace dayvane::wallpaper::state {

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
    // Every text of the picture on a panel that makes it read over any image.
    bool ReadableText = true;
    // The picture covers each screen, centred and cropped, instead of the page's own tiles.
    bool CoverScreen = true;
    // The page lives on the desktop, its messages under the pointer, where the desktop lets a
    // program draw there; off until the user turns it on, for it keeps an engine running.
    bool Live = false;
    QList<Calendar> Calendars;

    QStringList ShownCalendars() const;
    // Shows or leaves out a calendar, listing it first where it is not listed yet.
    void SetShown(const QString& path, bool shown);
    void Remove(const QString& path);

    bool operator==(const BackgroundSettings&) const = default;
};

std::filesystem::path BackgroundSettingsFile(const platform::Environment& environment);

// A settings file that cannot be read: the defaults count until the user saves anew.
class BrokenSettings : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings; the defaults where there is no file. Raises BrokenSettings saying why a file is
// not read; a broken file is replaced only when the user saves.
BackgroundSettings ReadBackgroundSettings(const platform::Environment& environment);

// Keeps the settings durably; raises platform::FileError saying why it cannot.
void SaveBackgroundSettings(const platform::Environment& environment,
                            const BackgroundSettings& settings);

// A calendar this computer's calendar programs keep in an iCalendar file, and which keeps it.
struct FoundCalendar {
    QString Path;
    QString From; // "the desktop calendar", "a KDE calendar resource"
};

// The desktop calendar's local one, and the KDE calendar's "iCal file" resources.
QList<FoundCalendar> FoundCalendars(const platform::Environment& environment);

} // namespace dayvane::wallpaper::state
