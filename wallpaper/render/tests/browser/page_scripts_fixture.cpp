// What the browser tests of the render's scripts run on: the scripts as the render composes them,
// printed as one JSON object, and, given a folder, Dayvane pages of March 2027 over a light, a
// dark and a busy photo, with today's message and events on the 15th.
#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "wallpaper/render/page_scripts.h"

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace dayvane;
namespace fs = std::filesystem;

// A pale sky, a night, and small blocks of any colour: what a text must read over.
QImage Photo(const std::string& kind) {
    QImage photo(1600, 900, QImage::Format_RGB32);
    QRandomGenerator random(20270315);
    QPainter painter(&photo);
    for (int y = 0; y < photo.height(); y += 6) {
        for (int x = 0; x < photo.width(); x += 6) {
            const int noise = static_cast<int>(random.bounded(40));
            QColor colour = QColor::fromRgb(random.bounded(0x1000000u));
            if (kind == "light")
                colour = QColor(215 + noise, 225 + noise / 2, 255 - noise / 2);
            else if (kind == "dark")
                colour = QColor(noise / 2, noise / 2, 40 + noise);
            painter.fillRect(x, y, 6, 6, colour);
        }
    }
    return photo;
}

void WritePage(const fs::path& folder, const std::string& kind) {
    const fs::path photo = folder / (kind + ".png");
    Photo(kind).save(QString::fromStdString(photo.string()));
    calendar::CalendarSettings settings;
    settings.DestinationText = (folder / ("page-" + kind + ".html")).string();
    settings.YearText = "2027";
    settings.MonthIndex = calendar::Month::March;
    settings.BackgroundImage = photo.string();
    calendar::DayMessages messages;
    messages.Append(15, "Dentist at 10<BR>09:30 Team meeting<BR>18:00 Choir<BR>");
    calendar::ProgressRange bar;
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2027};
    calendar::Generate(settings, messages, {bar, [](const auto&, const auto&) {}, dates});
}

} // namespace

int main(int argc, char** argv) {
    using namespace dayvane::wallpaper::render;
    if (argc > 1) {
        for (const char* kind : {"light", "dark", "busy"})
            WritePage(argv[1], kind);
    }
    const QJsonObject scripts{
        {"marker", MarkerScript(qRgb(1, 254, 3))},
        {"clock", ClockScript(QDate(2027, 3, 15))},
        {"finish", FinishScript({})},
        {"finishMessageOnly", FinishScript({.Cover = false, .ReadableText = false})},
        {"finishReadableOnly", FinishScript({.Cover = false, .ShowToday = false})},
        {"finishWithMarks", FinishScript({.MarkedDays = {2, 3, 7, 9, 15, 23, 28, 31}})},
        {"finishMarksOnly", FinishScript({.Cover = false,
                                          .ShowToday = false,
                                          .ReadableText = false,
                                          .MarkedDays = {1, 7, 15, 22, 31}})},
        {"liveFromAddress", LivePageScriptFromAddress()},
    };
    std::fputs(QJsonDocument(scripts).toJson().constData(), stdout);
    return 0;
}
