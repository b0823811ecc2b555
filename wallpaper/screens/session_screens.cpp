/*
 * Turns Qt's live screen objects into plain Screen values, or builds one from a given size, and
 * passes either through CheckDrawable before the caller gets it.
 */
#include "wallpaper/screens/session_screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

Screen Described(const QScreen& screen) {
    // Qt gives geometry in device-independent pixels, so the ratio has to go along: 1920x1080 at
    // ratio 2 is 3840x2160 device pixels.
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
        // The primary is already first; comparing pointers keeps it from being listed twice.
        if (screen != primary)
            screens.push_back(Described(*screen));
    }
    CheckDrawable(screens, false);
    return screens;
}

double PrimaryScale() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->devicePixelRatio() : 1.0;
}

Screen EveryScreenAt(QSize size) {
    const Screen screen{"", 0, 0, size.width(), size.height(), PrimaryScale()};
    CheckDrawable({screen}, false);
    return screen;
}

} // namespace dayvane::wallpaper
