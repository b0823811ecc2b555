/*
 * Copies what Qt knows of the screens into values that hold no QScreen pointer, so they outlive a
 * screen being unplugged. What CheckDrawable raises passes straight to the caller.
 */
#include "wallpaper/session/session_screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace dayvane::wallpaper::session {

namespace {

screens::Screen Described(const QScreen& screen) {
    const QRect place = screen.geometry();
    return {screen.name().toStdString(), place.x(), place.y(), place.width(), place.height(),
            screen.devicePixelRatio()};
}

} // namespace

std::vector<screens::Screen> SessionScreens() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        throw std::runtime_error("There is no screen to take the background's size from");
    std::vector<screens::Screen> screens = {Described(*primary)};
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Compared by address, not by name, so another screen with the primary's name is still
        // listed.
        if (screen != primary)
            screens.push_back(Described(*screen));
    }
    screens::CheckDrawable(screens, false);
    return screens;
}

double PrimaryScale() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->devicePixelRatio() : 1.0;
}

screens::Screen EveryScreenAt(QSize size) {
    // Unlike SessionScreens, this needs no screen: without one, a size of 800x600 is checked and
    // returned at scale 1.
    const screens::Screen screen{"", 0, 0, size.width(), size.height(), PrimaryScale()};
    screens::CheckDrawable({screen}, false);
    return screen;
}

} // namespace dayvane::wallpaper::session
