/*
 * Builds the JavaScript that callers inject into a page, as text only: nothing is run here. Each
 * public function picks script files from the compiled-in resources, joins them inside one
 * immediately called function and ends with a call whose arguments are written as JSON.
 */
#include "wallpaper/render/page_scripts.h"

#include "calendar/page_format.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <stdexcept>

// Resources linked from a static library are registered by hand.
static void RegisterScripts() {
    // The macro declares a function of the global scope, so this must stay outside the namespace
    // or it would not link.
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

QString Json(const QJsonArray& values) {
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// The files' functions defined within one function, and `body` run there.
QString Within(const QStringList& files, const QString& body) {
    // The line break after each file keeps a closing line comment in one from swallowing the next.
    QString script = "(function () {\n";
    for (const QString& file : files)
        script += Source(file) + "\n";
    return script + body + "\n})()";
}

// The files' functions defined within one function, and `function` called with `arguments`.
QString Call(const QStringList& files, const QString& function, const QJsonArray& arguments) {
    // The JSON array is spread into separate arguments, its strings already quoted and escaped:
    // [2024,2,5] calls the function with three numbers.
    return Within(files, "return " + function + "(..." + Json(arguments) + ");");
}

const QStringList LiveFiles = {"cover.js", "todays_message.js", "marks.js", "readable.js",
                               "live.js"};

// What finishes a picture and the live page alike.
QJsonObject Options(const Finish& finish) {
    QJsonArray marked;
    for (const int day : finish.MarkedDays)
        marked.append(day);
    return {{"cover", finish.Cover},
            {"showToday", finish.ShowToday},
            {"readableText", finish.ReadableText},
            {"markedDays", marked}};
}

QString WrongMonthAlert() {
    return QString::fromUtf8(calendar::page::WrongMonthAlert.data(),
                             static_cast<qsizetype>(calendar::page::WrongMonthAlert.size()));
}

} // namespace

QString MarkerScript(QRgb colour) {
    // The name has the form #rrggbb, without alpha: qRgb(1, 254, 3) is passed as "#01fe03".
    return Call({"marker.js"}, "addRenderMarker", {QColor(colour).name()});
}

QString ClockScript(QDate day) {
    // JavaScript counts months from 0, so 5 March 2024 goes in as 2024, 2, 5.
    return Call({"clock.js"}, "fixClock", {day.year(), day.month() - 1, day.day()});
}

QString FinishScript(const Finish& finish) {
    return Call({"cover.js", "todays_message.js", "marks.js", "readable.js", "finish.js"},
                "finishPicture", {Options(finish)});
}

QString LivePageScript(const Finish& finish) {
    QJsonObject options = Options(finish);
    options["wrongMonthAlert"] = WrongMonthAlert();
    return Call(LiveFiles, "finishLivePage", {options});
}

QString LivePageScriptFromAddress() {
    // The address is read when the script runs in the page, so one text serves whatever options it
    // carries.
    return Within(LiveFiles, "return finishLivePage(livePageOptions(location.search, ..." +
                                 Json({WrongMonthAlert()}) + "));");
}

} // namespace dayvane::wallpaper::render
