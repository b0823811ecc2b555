#pragma once

#include "wallpaper/render/page_scripts.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace dayvane::wallpaper::render {
class UnattendedPage;
}

namespace dayvane::wallpaper::wayland {
class LayerShellWindow;
}

namespace dayvane::wallpaper::live {

// How the desktop lets a window be its desktop.
enum class Placement {
    DesktopWindow, // an X window manager's desktop-type window, beneath every other
    LayerShell,    // a wlroots compositor's bottom layer, above its background
    Plain,         // an ordinary window at the screen's place: off screen, for the tests
};

// The page on one screen: a view of the live page's engine at the screen's place, size and
// scale, beneath every window. It takes the pointer, so that the page's own hover shows each
// day's message, and never the focus or the keyboard.
class DesktopView final : public QObject {
    Q_OBJECT

public:
    DesktopView(QWebEngineProfile& profile, QScreen& screen, Placement placement);
    ~DesktopView() override;
    Q_DISABLE_COPY_MOVE(DesktopView)

    // Loads the page anew, finished as its picture is and kept alive, with today read from the
    // clock; the window is shown once the first page has loaded, so that nothing half drawn is
    // seen.
    void Show(const QString& page, const render::Finish& finish);

    QScreen* Screen() const { return screen_; }
    QWebEngineView& View() { return *view_; }

signals:
    // A page has loaded, as asked, or not.
    void Loaded(bool ok);
    // The compositor took the place away (its output went): the view is to go.
    void Gone();

private:
    void Place();

    QPointer<QScreen> screen_;
    Placement placement_;
    std::unique_ptr<QWebEngineView> view_;
    render::UnattendedPage* page_;
    bool placed_ = false;
    // Goes before the view: the surface's place is let go of before the surface.
    std::unique_ptr<wayland::LayerShellWindow> layer_;
};

} // namespace dayvane::wallpaper::live
