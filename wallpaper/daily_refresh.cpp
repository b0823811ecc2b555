#include "wallpaper/daily_refresh.h"

#include "wallpaper/command_runner.h"
#include "wallpaper/file_error.h"
#include "wallpaper/wallpaper_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

// Resources linked from a static library are registered by hand.
static void RegisterUnits() {
    Q_INIT_RESOURCE(units);
}

namespace dayvane::wallpaper {

namespace {

constexpr const char* Timer = "dayvane-wallpaper.timer";

std::string Systemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--user");
    return RunCommand({"systemctl", std::move(arguments)});
}

// ExecStart= takes a quoted word; systemd expands % and $ in it, so they are doubled.
QString ExecWord(const QString& program) {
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

void WriteUnit(const QDir& folder, const QString& name, const QByteArray& text) {
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("Cannot write the unit " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
}

QByteArray Resource(const QString& name) {
    RegisterUnits();
    QFile file(":/dayvane-wallpaper/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the unit %s is not built in", qPrintable(name));
    return file.readAll();
}

// A program run from anywhere but its installed place has no packaged units: it gets user
// units of its own that start it where it is.
void WriteUserUnits(const Environment& environment) {
    const auto units =
        XdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config") / "systemd" / "user";
    MakeFolders(units);
    const QDir folder(QString::fromStdString(units.string()));
    QString service = QString::fromUtf8(Resource("dayvane-wallpaper.service.in"));
    service.replace("@PROGRAM@", ExecWord(QCoreApplication::applicationFilePath()));
    WriteUnit(folder, "dayvane-wallpaper.service", service.toUtf8());
    WriteUnit(folder, Timer, Resource(Timer));
    Systemctl({"daemon-reload"});
}

} // namespace

void EnableDailyRefresh(const Environment& environment) {
    if (QCoreApplication::applicationFilePath() != DAYVANE_INSTALLED_PROGRAM)
        WriteUserUnits(environment);
    Systemctl({"enable", "--now", Timer});
}

void DisableDailyRefresh() {
    Systemctl({"disable", "--now", Timer});
}

} // namespace dayvane::wallpaper
