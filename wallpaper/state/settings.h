#pragma once

#include "platform/environment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <stdexcept>

namespace dayvane::wallpaper::state {

// The most calendars a list holds: the window adds no more, and a file that lists more is not
// read.
constexpr int MaxCalendars = 1000;

// A calendar that would make the list longer than it may be.
class TooManyCalendars : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // A mark beneath each day that has events: the picture cannot show them under a pointer.
    bool Marks = true;
    // The page lives on the desktop, its messages under the pointer, where the desktop lets a
    // program draw there; off until the user turns it on, for it keeps an engine running.
    bool Live = false;
    QList<Calendar> Calendars;

    QStringList ShownCalendars() const;
    // Shows or leaves out a calendar, listing it first where it is not listed yet; raises
    // TooManyCalendars, changing nothing, where the list holds MaxCalendars already.
    void SetShown(const QString& path, bool shown);
    void Remove(const QString& path);

    bool operator==(const BackgroundSettings&) const = default;
};

std::filesystem::path BackgroundSettingsFile(const platform::Environment& environment);

// A settings file that cannot be read: the defaults count until the user saves anew, which keeps
// the file aside first (KeepBrokenSettingsAside).
class BrokenSettings : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings; the defaults where there is no file. Raises BrokenSettings saying why a file is
// not read: one that is not a settings file, lists more than MaxCalendars, or whose list of
// calendars is cut off.
BackgroundSettings ReadBackgroundSettings(const platform::Environment& environment);

// Keeps the settings durably; raises platform::FileError saying why it cannot, and
// TooManyCalendars for a list no run would read. A file that cannot be read is never saved over:
// the window keeps it aside first.
void SaveBackgroundSettings(const platform::Environment& environment,
                            const BackgroundSettings& settings);

// Moves a settings file that cannot be read out of the way, to a name of its own beside it
// (background.conf.unread, then .unread-2 and on), never over another file; gives that name.
// Raises platform::FileError, with the file left where it is, when it cannot.
std::filesystem::path KeepBrokenSettingsAside(const platform::Environment& environment);

// A calendar this computer's calendar programs keep in an iCalendar file, and which keeps it.
struct FoundCalendar {
    QString Path;
    QString From; // "the desktop calendar", "a KDE calendar resource"
};

// The desktop calendar's local one, and the KDE calendar's "iCal file" resources.
QList<FoundCalendar> FoundCalendars(const platform::Environment& environment);

} // namespace dayvane::wallpaper::state
