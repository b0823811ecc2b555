#include "wallpaper/refresh/units.h"

#include "platform/saved_file.h"
#include "wallpaper/process/child_process.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/session/session_probe.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

#include <stdexcept>

// Resources linked from a static library are registered by hand.
static void RegisterUnits() {
    Q_INIT_RESOURCE(units);
}

namespace dayvane::wallpaper::refresh {

namespace {

namespace fs = std::filesystem;

constexpr const char* Timer = "dayvane-wallpaper.timer";
constexpr const char* Service = "dayvane-wallpaper.service";
constexpr const char* AutostartEntry = "dayvane-wallpaper-refresh.desktop";
constexpr const char* CalendarWatch = "dayvane-wallpaper-calendars.path";
constexpr const char* CalendarRefresh = "dayvane-wallpaper-calendars.service";
constexpr const char* LiveService = "dayvane-wallpaper-live.service";
constexpr const char* LiveAutostartEntry = "dayvane-wallpaper-live.desktop";
// What the live page's service is given of the session: its display, and how Qt scales it.
const std::vector<std::string> LiveSessionVariables = {
    "DISPLAY",         "WAYLAND_DISPLAY",           "XAUTHORITY",
    "SWAYSOCK",        "XDG_CURRENT_DESKTOP",       "XDG_SESSION_TYPE",
    "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",           "QT_SCREEN_SCALE_FACTORS",
    "QT_FONT_DPI",     "QT_ENABLE_HIGHDPI_SCALING", "FONTCONFIG_FILE"};
// Every file this program writes for the refresh says so, and only such files are removed.
constexpr const char* WrittenBy = "Dayvane calendar background";

std::string Systemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--user");
    return process::RunCommand({"systemctl", std::move(arguments)});
}

// ExecStart= takes a quoted word; systemd expands % and $ in it, so they are doubled.
QString UnitExecWord(const QString& program) {
    QString word;
    for (const QChar c : program) {
        if (c == '"' || c == '\\')
            word += '\\';
        else if (c == '%' || c == '$')
            word += c;
        word += c;
    }
    return '"' + word + '"';
}

// A desktop entry's Exec= quotes an argument in double quotes with ", `, $ and \ escaped, and
// doubles %, its field code sign.
QString EntryExecWord(const QString& program) {
    QString word;
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            word += "\\\\";
        else if (c == '%')
            word += '%';
        word += c;
    }
    return '"' + word + '"';
}

QByteArray Resource(const QString& name) {
    RegisterUnits();
    QFile file(":/dayvane-wallpaper/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the unit %s is not built in", qPrintable(name));
    return file.readAll();
}

fs::path UnitFolder(const platform::Environment& environment) {
    return platform::XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config") / "systemd" / "user";
}

fs::path AutostartFile(const platform::Environment& environment,
                       const char* entry = AutostartEntry) {
    return platform::XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config") / "autostart" / entry;
}

bool IsInstalled(const QString& program) {
    return program == DAYVANE_INSTALLED_PROGRAM;
}

void WriteFile(const fs::path& file, const QByteArray& text) {
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(
        file, std::string_view(text.constData(), static_cast<std::size_t>(text.size())), "write");
}

// The refresh's service for `program`, from the one template the packaged unit is made from.
QString ServiceFor(const QString& program) {
    QString service = QString::fromUtf8(Resource(QString(Service) + ".in"));
    return service.replace("@PROGRAM@", UnitExecWord(program));
}

// Removes a file of ours; another program's of the same name stays.
bool RemoveOurs(const fs::path& file) {
    QFile existing(QString::fromStdString(file.string()));
    if (!existing.open(QIODevice::ReadOnly) || !existing.readAll().contains(WrittenBy))
        return false;
    std::error_code ignored;
    return fs::remove(file, ignored);
}

// A program run from anywhere but its installed place has no packaged units: it gets user
// units of its own that start it where it is.
void WriteUserUnits(const platform::Environment& environment, const QString& program) {
    WriteFile(UnitFolder(environment) / Service, ServiceFor(program).toUtf8());
    WriteFile(UnitFolder(environment) / Timer, Resource(Timer));
    Systemctl({"daemon-reload"});
}

// An entry that starts the companion with `arguments` at login, hidden from the menus.
QByteArray AutostartText(const QString& program, const char* name, const char* comment,
                         const char* arguments) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + WrittenBy + name +
           "\nComment=" + comment + "\nExec=" + EntryExecWord(program).toUtf8() + " " + arguments +
           "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
}

void WriteAutostartEntry(const platform::Environment& environment, const QString& program) {
    WriteFile(AutostartFile(environment),
              AutostartText(program, "",
                            "Moves today's highlight on the desktop background at login",
                            "--refresh"));
}

// A path in a unit file: systemd expands % there, so it is doubled.
QString UnitPath(const QString& path) {
    QString escaped = path;
    return escaped.replace('%', "%%");
}

// One assignment of Environment=, quoted: systemd takes a backslash before a quote or a
// backslash, and expands % and $, which are doubled. A value with a control character (a line
// break would end the line) is left out.
std::optional<QString> EnvironmentWord(const std::string& name, const std::string& value) {
    QString word = "\"" + QString::fromStdString(name) + "=";
    for (const QChar c : QString::fromStdString(value)) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
        if (c == '"' || c == '\\')
            word += '\\';
        else if (c == '%' || c == '$')
            word += c;
        word += c;
    }
    return word + '"';
}

} // namespace

QString UnwatchableBecause(const QString& path) {
    if (std::any_of(path.begin(), path.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return "its name holds a line break or another control character";
    if (path.endsWith('\\'))
        return "its name ends in a backslash";
    if (!path.isEmpty() && (path.front().isSpace() || path.back().isSpace()))
        return "its name begins or ends with a blank";
    return {};
}

bool UserManagerAnswers(const platform::Environment& environment) {
    const auto runtime = environment.Variable("XDG_RUNTIME_DIR");
    return runtime && session::LocalSocketAnswers(*runtime + "/systemd/private");
}

RefreshStart StartDailyRefresh(const platform::Environment& environment, const QString& program) {
    WriteAutostartEntry(environment, program);
    if (!UserManagerAnswers(environment))
        return RefreshStart::LoginOnly;
    if (!IsInstalled(program))
        WriteUserUnits(environment, program);
    Systemctl({"enable", "--now", Timer});
    return RefreshStart::Timer;
}

void EndDailyRefresh(const platform::Environment& environment) {
    RemoveOurs(AutostartFile(environment));
    if (!UserManagerAnswers(environment))
        return;
    for (const char* unit : {Timer, CalendarWatch}) {
        try {
            Systemctl({"disable", "--now", unit});
        } catch (const process::CommandFailure&) {
            // a unit that was never installed or enabled is stopped already
        }
    }
    bool removed = false;
    for (const char* unit : {Service, Timer, CalendarWatch, CalendarRefresh})
        removed = RemoveOurs(UnitFolder(environment) / unit) || removed;
    if (removed)
        Systemctl({"daemon-reload"});
}

void WatchCalendars(const platform::Environment& environment, const QStringList& calendars,
                    const QString& program) {
    if (!UserManagerAnswers(environment))
        return;
    const fs::path unit = UnitFolder(environment) / CalendarWatch;
    if (calendars.isEmpty()) {
        if (RemoveOurs(unit)) {
            Systemctl({"disable", "--now", CalendarWatch});
            Systemctl({"daemon-reload"});
        }
        return;
    }
    QString watch = "[Unit]\nDescription=Refresh the " + QString(WrittenBy) +
                    " when a calendar shown on it changes\n\n[Path]\n";
    for (const QString& calendar : calendars) {
        if (UnwatchableBecause(calendar).isEmpty())
            watch += "PathChanged=" + UnitPath(calendar) + "\n";
    }
    watch += "Unit=" + QString(CalendarRefresh) + "\n\n[Install]\nWantedBy=default.target\n";
    // The daily refresh's service, but for this: a calendar program may save many times in a
    // row, so the refresh waits a second first, and changes meanwhile join the refresh under
    // way; it never runs more than once a second.
    QString refresh = ServiceFor(program);
    refresh.replace(QRegularExpression("\nDescription=[^\n]*"),
                    "\nDescription=" + QString(WrittenBy) +
                        ": show the calendars' changes\nStartLimitIntervalSec=0");
    refresh.replace("\nExecStart=", "\nExecStartPre=/bin/sleep 1\nExecStart=");
    WriteFile(UnitFolder(environment) / CalendarRefresh, refresh.toUtf8());
    WriteFile(unit, watch.toUtf8());
    Systemctl({"daemon-reload"});
    Systemctl({"enable", "--now", CalendarWatch});
}

void WriteLiveAutostartEntry(const platform::Environment& environment, const QString& program) {
    WriteFile(AutostartFile(environment, LiveAutostartEntry),
              AutostartText(program, ": live page",
                            "Shows the calendar page live on the desktop at login",
                            "--live start"));
}

bool StartLiveService(const platform::Environment& environment, const QString& program) {
    if (!UserManagerAnswers(environment))
        return false;
    QString service = QString::fromUtf8(Resource(QString(LiveService) + ".in"));
    service.replace("@PROGRAM@", UnitExecWord(program));
    // The session's display, which a user manager started before the session may not know.
    QString session = "# " + QString(WrittenBy) +
                      ": the session the live page is shown in\n"
                      "[Service]\n";
    for (const std::string& name : LiveSessionVariables) {
        const std::optional<std::string> value = environment.Variable(name);
        if (!value)
            continue;
        if (const std::optional<QString> word = EnvironmentWord(name, *value))
            session += "Environment=" + *word + "\n";
    }
    WriteFile(UnitFolder(environment) / LiveService, service.toUtf8());
    WriteFile(UnitFolder(environment) / (std::string(LiveService) + ".d") / "session.conf",
              session.toUtf8());
    Systemctl({"daemon-reload"});
    // A service that gave up after its crashes may start again now.
    Systemctl({"reset-failed", LiveService});
    Systemctl({"start", LiveService});
    return true;
}

void EndLiveService(const platform::Environment& environment) {
    RemoveOurs(AutostartFile(environment, LiveAutostartEntry));
    if (!UserManagerAnswers(environment))
        return;
    try {
        Systemctl({"stop", LiveService});
    } catch (const process::CommandFailure&) {
        // a service that never ran is stopped already
    }
    const fs::path dropIn = UnitFolder(environment) / (std::string(LiveService) + ".d");
    const bool removed = RemoveOurs(UnitFolder(environment) / LiveService);
    if (RemoveOurs(dropIn / "session.conf")) {
        std::error_code ignored;
        fs::remove(dropIn, ignored);
    }
    if (removed)
        Systemctl({"daemon-reload"});
}

} // namespace dayvane::wallpaper::refresh
