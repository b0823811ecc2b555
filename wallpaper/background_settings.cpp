/*
 * Keeps the choices of the background window in an INI file and looks for calendar files that
 * other programs hold. Reading and saving share the key ShowToday and the array Calendars with its
 * Path and Shown, so a name changed on one side must change on the other. Saving fills a second
 * file beside the real one, syncs it and renames it over the real one; reading opens the real one.
 * The search for calendars neither reads nor changes the settings.
 */
#include "wallpaper/background_settings.h"

#include "wallpaper/file_error.h"
#include "wallpaper/wallpaper_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace dayvane::wallpaper {

namespace {

QString Text(const std::filesystem::path& path) {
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

std::filesystem::path BackgroundSettingsFile(const Environment& environment) {
    return XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config") / "dayvane" / "background.conf";
}

BackgroundSettings ReadBackgroundSettings(const Environment& environment, QString* problem) {
    const QString file = Text(BackgroundSettingsFile(environment));
    BackgroundSettings settings;
    if (!QFileInfo::exists(file))
        return settings;
    QSettings stored(file, QSettings::IniFormat);
    // A folder of this name passes the exists check above, hence isFile as well as the status.
    if (stored.status() != QSettings::NoError || !QFileInfo(file).isFile()) {
        if (problem != nullptr)
            *problem = "The settings file " + file +
                       " cannot be read; the defaults are shown until you save";
        return settings;
    }
    settings.ShowToday = stored.value("ShowToday", true).toBool();
    const int count = stored.beginReadArray("Calendars");
    for (int n = 0; n < count; ++n) {
        stored.setArrayIndex(n);
        const QString path = stored.value("Path").toString();
        // An entry without a path is dropped, so the list can be shorter than the stored array:
        // three entries, the second without Path, give two calendars.
        if (!path.isEmpty())
            settings.Calendars.push_back({path, stored.value("Shown", false).toBool()});
    }
    stored.endArray();
    return settings;
}

void SaveBackgroundSettings(const Environment& environment, const BackgroundSettings& settings) {
    const std::filesystem::path file = BackgroundSettingsFile(environment);
    MakeFolders(file.parent_path());
    // Written whole beside the file and put in its place, so that a broken file is replaced
    // and a power cut leaves the old settings or the new.
    const std::filesystem::path written = file.string() + ".new";
    std::error_code ignored;
    // QSettings merges new values into the keys a file already holds, so a leftover of a save cut
    // short would mix its entries into this one.
    std::filesystem::remove(written, ignored);
    {
        // The block destroys the QSettings before the file is synced and renamed, so that it
        // cannot write to the old name afterwards.
        QSettings stored(Text(written), QSettings::IniFormat);
        stored.setValue("ShowToday", settings.ShowToday);
        stored.beginWriteArray("Calendars", static_cast<int>(settings.Calendars.size()));
        for (int n = 0; n < settings.Calendars.size(); ++n) {
            stored.setArrayIndex(n);
            stored.setValue("Path", settings.Calendars[n].Path);
            stored.setValue("Shown", settings.Calendars[n].Shown);
        }
        stored.endArray();
        // Writes now rather than in the destructor, where a failure would go unseen.
        stored.sync();
        if (stored.status() != QSettings::NoError)
            throw std::runtime_error("Cannot write the settings file " + written.string());
    }
    const auto sync = [&](const std::filesystem::path& path) {
        // Opening for reading is enough for fsync, and lets the same function take a folder, which
        // cannot be opened for writing.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0)
            close(fd);
        if (!synced)
            throw FileError("keep the settings file", file, errno);
    };
    sync(written);
    std::error_code error;
    std::filesystem::rename(written, file, error);
    if (error)
        throw FileError("replace the settings file", file, error);
    // The rename itself lasts through a power cut once the folder is synced. If this throws, the
    // new settings are already in place.
    sync(file.parent_path());
}

QStringList FoundCalendars(const Environment& environment) {
    QStringList found;
    const QString data = Text(XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share"));
    const QString local = data + "/evolution/calendar/system/calendar.ics";
    if (QFileInfo(local).isFile())
        found << local;
    const QDir config(Text(XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config")));
    for (const QString& name : config.entryList({"akonadi_ical_resource_*rc"}, QDir::Files)) {
        QSettings resource(config.filePath(name), QSettings::IniFormat);
        const QString path = resource.value("General/Path").toString();
        // Paths are compared as text, so two resources with the same path give one entry. A folder
        // is accepted here, while the local calendar above must be a file.
        if (!path.isEmpty() && QFileInfo::exists(path) && !found.contains(path))
            found << path;
    }
    return found;
}

} // namespace dayvane::wallpaper
