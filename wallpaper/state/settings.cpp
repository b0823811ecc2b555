/*
 * Loads and saves the background settings as an INI file, keeping QSettings away from the real
 * one: a read goes through a bounded read and a private copy, a save through a ".new" file whose
 * bytes SaveFile then puts in place. A missing file gives the defaults, while an unreadable one
 * raises BrokenSettings; KeepBrokenSettingsAside can then rename it before a save takes its place.
 * The list of calendars is held to MaxCalendars on adding, reading and saving alike.
 */
#include "wallpaper/state/settings.h"

#include "platform/regular_file.h"
#include "platform/saved_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace dayvane::wallpaper::state {

namespace {

// A few lines for each calendar; far more than anyone lists.
constexpr std::size_t MaxSettingsBytes = 1024 * 1024;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

QStringList BackgroundSettings::ShownCalendars() const {
    QStringList shown;
    for (const Calendar& calendar : Calendars) {
        if (calendar.Shown)
            shown << calendar.Path;
    }
    return shown;
}

// Changes the first entry with this path or appends a new one, even when `shown` is false, since a
// calendar can be listed without being shown. The limit concerns new paths only, so entries of a
// full list can still be switched.
void BackgroundSettings::SetShown(const QString& path, bool shown) {
    for (Calendar& calendar : Calendars) {
        if (calendar.Path == path) {
            calendar.Shown = shown;
            return;
        }
    }
    if (Calendars.size() >= MaxCalendars)
        throw TooManyCalendars("A list holds at most " + std::to_string(MaxCalendars) +
                               " calendars: " + path.toStdString() +
                               " is not added; remove one first");
    Calendars.push_back({path, shown});
}

void BackgroundSettings::Remove(const QString& path) {
    Calendars.removeIf([&](const Calendar& calendar) { return calendar.Path == path; });
}

std::filesystem::path BackgroundSettingsFile(const platform::Environment& environment) {
    return platform::XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config") / "dayvane" /
           "background.conf";
}

BackgroundSettings ReadBackgroundSettings(const platform::Environment& environment) {
    const std::filesystem::path file = BackgroundSettingsFile(environment);
    const auto broken = [&](const std::string& why) {
        return BrokenSettings("The settings file " + file.string() + " cannot be read (" + why +
                              "); the defaults are shown until your next change, which keeps "
                              "that file aside and saves your choices anew");
    };
    // Read as the companion's other files are: a pipe or a device under the name never holds a
    // run or the window up, and a huge file is not read.
    const platform::RegularFileContent content =
        platform::ReadRegularFile(file.string(), MaxSettingsBytes);
    using Outcome = platform::RegularFileContent::Outcome;
    // Having no file yet is normal and gives the defaults. Other failures are raised, because
    // passing them off as defaults would hide that the user's choices were not read.
    if (content.Result == Outcome::Failed && content.Errno == ENOENT)
        return {};
    if (content.Result == Outcome::Failed)
        throw broken(std::strerror(content.Errno));
    if (content.Result == Outcome::NotRegular)
        throw broken("it is not a regular file");
    if (content.Result == Outcome::TooLarge)
        throw broken("it is too long");
    // QSettings reads a file by its name: it reads a private copy of what was read, so that
    // nothing put under the name meanwhile can hold it up.
    QTemporaryFile copy;
    // The flush brings buffered bytes to the disk before QSettings opens the copy by name. `copy`
    // is declared before `stored` and so outlives it; its destructor deletes the file.
    if (!copy.open() ||
        copy.write(content.Text.data(), static_cast<qint64>(content.Text.size())) !=
            static_cast<qint64>(content.Text.size()) ||
        !copy.flush())
        throw broken("no room for a copy to read: " + copy.errorString().toStdString());
    QSettings stored(copy.fileName(), QSettings::IniFormat);
    if (stored.status() != QSettings::NoError)
        throw broken("it is not a settings file");
    BackgroundSettings settings;
    // A missing key takes the second argument as its value; of these five switches only Live is
    // then off.
    settings.ShowToday = stored.value("ShowToday", true).toBool();
    settings.ReadableText = stored.value("ReadableText", true).toBool();
    settings.CoverScreen = stored.value("CoverScreen", true).toBool();
    settings.Marks = stored.value("Marks", true).toBool();
    settings.Live = stored.value("Live", false).toBool();
    // A list whose count is gone, or says less than it holds, was cut off: its calendars are
    // said to be lost, never dropped without a word.
    stored.beginGroup("Calendars");
    const QStringList entries = stored.childGroups();
    stored.endGroup();
    const int count = stored.beginReadArray("Calendars");
    // The count is just a number in the file, so it is bounded before the loop below walks up to
    // it.
    if (count > MaxCalendars)
        throw broken("it lists more than " + std::to_string(MaxCalendars) + " calendars");
    // QSettings keeps array entries in groups numbered from 1, beside a separate count. With a
    // count of 2 and groups 1, 2 and 3, group 3 shows that the list was cut; a missing count reads
    // as 0, so group 1 is enough to show it.
    if (std::ranges::any_of(entries, [&](const QString& entry) {
            bool number = false;
            const int index = entry.toInt(&number);
            return number && index > count;
        }))
        throw broken("its list of calendars is cut off");
    for (int n = 0; n < count; ++n) {
        stored.setArrayIndex(n);
        const QString path = stored.value("Path").toString();
        // A number without a path is skipped, so the list may come out shorter than the count.
        if (!path.isEmpty())
            settings.Calendars.push_back({path, stored.value("Shown", false).toBool()});
    }
    stored.endArray();
    return settings;
}

void SaveBackgroundSettings(const platform::Environment& environment,
                            const BackgroundSettings& settings) {
    // Checked before the disk is touched: the reader refuses a longer list, so saving one would
    // make the whole file unreadable to it.
    if (settings.Calendars.size() > MaxCalendars)
        throw TooManyCalendars("A list holds at most " + std::to_string(MaxCalendars) +
                               " calendars; " + std::to_string(settings.Calendars.size()) +
                               " are not saved");
    const std::filesystem::path file = BackgroundSettingsFile(environment);
    platform::MakeFolders(file.parent_path());
    // QSettings writes the text, beside the file; the careful save puts it in place.
    const std::filesystem::path written = file.string() + ".new";
    std::error_code ignored;
    // QSettings merges into a file that exists, so a leftover from an interrupted save could bring
    // back old entries.
    std::filesystem::remove(written, ignored);
    {
        // The block destroys `stored` before its file is read and removed, since the destructor
        // may still write. The sync inside it brings write errors out while they can be checked.
        QSettings stored(PathText(written), QSettings::IniFormat);
        stored.setValue("ShowToday", settings.ShowToday);
        stored.setValue("ReadableText", settings.ReadableText);
        stored.setValue("CoverScreen", settings.CoverScreen);
        stored.setValue("Marks", settings.Marks);
        stored.setValue("Live", settings.Live);
        stored.beginWriteArray("Calendars", static_cast<int>(settings.Calendars.size()));
        for (int n = 0; n < settings.Calendars.size(); ++n) {
            stored.setArrayIndex(n);
            stored.setValue("Path", settings.Calendars[n].Path);
            stored.setValue("Shown", settings.Calendars[n].Shown);
        }
        stored.endArray();
        stored.sync();
        if (stored.status() != QSettings::NoError)
            throw platform::FileError("write the settings file", written,
                                      std::string("QSettings could not write it"));
    }
    QFile text(PathText(written));
    const bool read = text.open(QIODevice::ReadOnly);
    const QByteArray bytes = text.readAll();
    // The working file goes whether or not it could be opened. If it could not, `bytes` is empty,
    // and the throw below keeps that from replacing the settings.
    std::filesystem::remove(written, ignored);
    if (!read)
        throw platform::FileError("write the settings file", written,
                                  text.errorString().toStdString());
    platform::SaveFile(file,
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                       "write the settings file", platform::Readers::OwnerOnly);
}

std::filesystem::path KeepBrokenSettingsAside(const platform::Environment& environment) {
    const std::filesystem::path file = BackgroundSettingsFile(environment);
    for (int n = 1;; ++n) {
        const std::filesystem::path aside =
            file.string() + ".unread" + (n == 1 ? "" : "-" + std::to_string(n));
        // The names tried are background.conf.unread, then .unread-2, .unread-3 and so on up to
        // 1000. RENAME_NOREPLACE makes a taken name fail with EEXIST, so files kept aside earlier
        // are not overwritten.
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST || n >= 1000)
            throw platform::FileError("keep the settings file that cannot be read aside", file,
                                      errno);
    }
}

QList<FoundCalendar> FoundCalendars(const platform::Environment& environment) {
    QList<FoundCalendar> found;
    const QString data =
        PathText(platform::XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share"));
    const QString local = data + "/evolution/calendar/system/calendar.ics";
    if (QFileInfo(local).isFile())
        found.push_back({local, "the desktop calendar"});
    const QDir config(PathText(platform::XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config")));
    for (const QString& name : config.entryList({"akonadi_ical_resource_*rc"}, QDir::Files)) {
        QSettings resource(config.filePath(name), QSettings::IniFormat);
        const QString path = resource.value("General/Path").toString();
        // Two resources, or a resource and the desktop calendar above, can name the same path; it
        // is listed once, under the origin found first.
        const bool listed = std::ranges::any_of(
            found, [&](const FoundCalendar& calendar) { return calendar.Path == path; });
        if (!path.isEmpty() && QFileInfo::exists(path) && !listed)
            found.push_back({path, "a KDE calendar resource"});
    }
    return found;
}

} // namespace dayvane::wallpaper::state
