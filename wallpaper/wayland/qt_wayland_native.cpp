#include "wallpaper/wayland/qt_wayland_native.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

// The variable and the names of the native resources below are Qt 6.4's, read in its Wayland
// plugin (qwaylandwindow.cpp, qwaylandnativeinterface.cpp); another Qt may have changed them.
static_assert(QT_VERSION_MAJOR == 6 && QT_VERSION_MINOR == 4,
              "the Wayland plugin's insides used here are Qt 6.4's: check them against this Qt");

namespace dayvane::wallpaper::wayland {

namespace {

QPlatformNativeInterface& Native() {
    // Debian's private-API packages pin the Qt they were built with; a Qt built elsewhere may not.
    const QVersionNumber running = QLibraryInfo::version();
    if (running.majorVersion() != 6 || running.minorVersion() != 4)
        throw std::runtime_error("The desktop layer was built for Qt 6.4, and Qt " +
                                 running.toString().toStdString() + " is running.");
    if (QGuiApplication::platformName() != "wayland")
        throw std::runtime_error("The desktop layer is for Wayland, and this session is on " +
                                 QGuiApplication::platformName().toStdString() + ".");
    return *QGuiApplication::platformNativeInterface();
}

template <class T> T* Found(void* resource, const char* what) {
    if (resource == nullptr)
        throw std::runtime_error(std::string("Qt's Wayland plugin did not give the ") + what + ".");
    return static_cast<T*>(resource);
}

} // namespace

void LeaveBypassingWindowsRoleless() {
    setenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1", 1);
}

wl_display* QtDisplay() {
    return Found<wl_display>(Native().nativeResourceForIntegration("wl_display"), "display");
}

wl_surface* QtSurface(QWindow& window) {
    return Found<wl_surface>(Native().nativeResourceForWindow("surface", &window),
                             "window's surface");
}

wl_output* QtOutput(QScreen& screen) {
    return Found<wl_output>(Native().nativeResourceForScreen("output", &screen), "screen's output");
}

} // namespace dayvane::wallpaper::wayland
