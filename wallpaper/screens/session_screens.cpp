#include "wallpaper/screens/session_screens.h"

#include "wallpaper/state/state_file.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

Screen Described(const QScreen& screen) {
    const QRect place = screen.geometry();
    return {screen.name().toStdString(), place.x(), place.y(), place.width(), place.height(),
            screen.devicePixelRatio()};
}

} // namespace

std::vector<Screen> SessionScreens() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        throw std::runtime_error("There is no screen to take the background's size from");
    std::vector<Screen> screens = {Described(*primary)};
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.push_back(Described(*screen));
    }
    CheckDrawable(screens, false);
    return screens;
}

Screen EveryScreenAt(QSize size) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const Screen screen{"",
                        0,
                        0,
                        size.width(),
                        size.height(),
                        primary != nullptr ? primary->devicePixelRatio() : 1.0};
    CheckDrawable({screen}, false);
    return screen;
}

Screen SpanOf(const std::vector<Screen>& screens) {
    if (screens.empty())
        return {};
    int left = screens[0].X, top = screens[0].Y, right = left, bottom = top;
    double scale = MinScale;
    for (const Screen& screen : screens) {
        left = std::min(left, screen.X);
        top = std::min(top, screen.Y);
        right = std::max(right, screen.X + screen.Width);
        bottom = std::max(bottom, screen.Y + screen.Height);
        scale = std::max(scale, screen.Scale);
    }
    return {"", left, top, right - left, bottom - top, scale};
}

void CheckDrawable(const std::vector<Screen>& screens, bool spanned) {
    const Screen span = SpanOf(screens);
    std::vector<Screen> drawn = screens;
    if (spanned && screens.size() > 1) {
        drawn.push_back(span);
        for (Screen& screen : drawn)
            screen.Scale = span.Scale;
    }
    for (const Screen& screen : drawn) {
        if (const auto problem = SizeProblem(screen.Width, screen.Height, screen.Scale))
            throw std::runtime_error(
                "The background cannot be rendered at " + std::to_string(screen.Width) + "x" +
                std::to_string(screen.Height) + (screen.Name.empty() ? "" : " on " + screen.Name) +
                ": " + *problem);
    }
}

} // namespace dayvane::wallpaper
