// What the live page's tests in sessions of their own share: a page whose messages are blocks of
// colour, found on the screen's pixels, and waits that end once what they wait for holds.
#pragma once

#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/page_pixels.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPoint>
#include <QThread>

#include <filesystem>
#include <functional>
#include <string>

namespace dayvane::test {

// The message of the 14th, "today" in these tests, and of the 15th: blocks of their own colours
// at the top of the message box, beneath where the box shows the month's name.
inline const QRgb TodaysBlock = qRgb(255, 0, 255);
inline const QRgb FifteenthsBlock = qRgb(0, 160, 0);
inline const QPoint InTheBlock(700, 110);
constexpr int Fifteenth = 15;

inline std::string Block(const char* colour) {
    return std::string("<div style=\"width:300px;height:90px;background:") + colour + "\"></div>";
}

// March 2027 for 1024 x 768 at the top left, in the default colours.
inline QString WriteMarchPage(const CompanionSession& session) {
    calendar::CalendarSettings settings;
    settings.DestinationText = (session.Path() / "march.html").string();
    settings.YearText = "2027";
    settings.MonthIndex = calendar::Month::March;
    calendar::DayMessages messages;
    messages.Append(14, Block("#ff00ff"));
    messages.Append(Fifteenth, Block("#00a000"));
    calendar::ProgressRange bar;
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2027};
    calendar::Generate(settings, messages, {bar, [](const auto&, const auto&) {}, dates});
    return QString::fromStdString(settings.DestinationText);
}

// Whether this computer has Qt 5's QML module that shows web pages, which lets KDE Plasma show
// the page live: a test of a Plasma without it cannot run here.
inline bool SystemHasQml5WebEngine() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ignored)) {
        if (std::filesystem::exists(entry.path() / "qt5" / "qml" / "QtWebEngine" / "qmldir",
                                    ignored))
            return true;
    }
    return std::filesystem::exists("/usr/lib/qt5/qml/QtWebEngine/qmldir", ignored);
}

// Whether `done` holds within `seconds`, asked ten times a second.
inline bool WaitFor(int seconds, const std::function<bool()>& done) {
    for (const QDeadlineTimer deadline(seconds * 1000); !deadline.hasExpired();) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

} // namespace dayvane::test
