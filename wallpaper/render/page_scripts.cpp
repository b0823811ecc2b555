#include "wallpaper/render/page_scripts.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <stdexcept>

// Resources linked from a static library are registered by hand.
static void RegisterScripts() {
    Q_INIT_RESOURCE(scripts);
}

namespace dayvane::wallpaper::render {

namespace {

QString Source(const QString& file) {
    RegisterScripts();
    QFile script(":/dayvane/render/scripts/" + file);
    if (!script.open(QIODevice::ReadOnly))
        throw std::logic_error("The render's script " + file.toStdString() + " is missing");
    return QString::fromUtf8(script.readAll());
}

// The files' functions defined within one function, and `function` called with `arguments`.
QString Call(const QStringList& files, const QString& function, const QJsonArray& arguments) {
    QString script = "(function () {\n";
    for (const QString& file : files)
        script += Source(file) + "\n";
    return script + "return " + function + "(..." +
           QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)) + ");\n})()";
}

} // namespace

QString MarkerScript(QRgb colour) {
    return Call({"marker.js"}, "addRenderMarker", {QColor(colour).name()});
}

QString ClockScript(QDate day) {
    return Call({"clock.js"}, "fixClock", {day.year(), day.month() - 1, day.day()});
}

QString FinishScript(const Finish& finish) {
    QJsonArray marked;
    for (const int day : finish.MarkedDays)
        marked.append(day);
    return Call({"cover.js", "todays_message.js", "marks.js", "readable.js", "finish.js"},
                "finishPicture",
                {QJsonObject{{"cover", finish.Cover},
                             {"showToday", finish.ShowToday},
                             {"readableText", finish.ReadableText},
                             {"markedDays", marked}}});
}

} // namespace dayvane::wallpaper::render
