// Prints, as one JSON object, the scripts the render gives a page, exactly as it gives them, for
// the browser tests to run in Chromium.
#include "wallpaper/render/page_scripts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main() {
    using namespace dayvane::wallpaper::render;
    const QJsonObject scripts{
        {"marker", MarkerScript(qRgb(1, 254, 3))},
        {"clock", ClockScript(QDate(2027, 2, 14))},
        {"finish", FinishScript(true, true)},
        {"finishMessageOnly", FinishScript(true, false)},
        {"finishOutlineOnly", FinishScript(false, true)},
    };
    std::fputs(QJsonDocument(scripts).toJson().constData(), stdout);
    return 0;
}
