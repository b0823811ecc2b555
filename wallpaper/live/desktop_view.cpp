/*
 * Shows the page on one screen and puts its window on the desktop only once a load has succeeded.
 * The constructor prepares the view and, for two of the three placements, its place; Show sets the
 * scripts and starts a load. When a load ends, the handler calls Place if it is the first that
 * went well, then emits Loaded, so that a listener finds the window already placed.
 */
#include "wallpaper/live/desktop_view.h"

#include "platform/clock.h"
#include "wallpaper/render/unattended_page.h"
#include "wallpaper/wayland/layer_shell_window.h"
#include "wallpaper/x11/desktop_window.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace dayvane::wallpaper::live {

namespace {

Q_LOGGING_CATEGORY(liveLog, "dayvane.live")

void AddScript(QWebEnginePage& page, const QString& source) {
    // Run before the page's own scripts and in their world, so that what these set is what the
    // page sees.
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(source);
    page.scripts().insert(script);
}

} // namespace

// The page is a child of the view and is deleted with it, so page_ needs no delete here.
DesktopView::DesktopView(QWebEngineProfile& profile, QScreen& screen, Placement placement)
    : screen_(&screen), placement_(placement), view_(std::make_unique<QWebEngineView>()),
      page_(new render::UnattendedPage(&profile, view_.get())) {
    view_->setPage(page_);
    // A right click is the window manager's, or nothing: the engine's menu never opens.
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setWindowTitle("Dayvane calendar");
    view_->resize(screen.geometry().size());
    if (placement_ == Placement::DesktopWindow)
        x11::MakeDesktopWindow(*view_, screen.geometry());
    else if (placement_ == Placement::Plain)
        view_->setGeometry(screen.geometry());
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        qCDebug(liveLog) << "loaded on" << (screen_ ? screen_->name() : QString()) << ok;
        if (ok && !placed_)
            Place();
        emit Loaded(ok);
    });
}

// The place goes first (layer_ is the last member), then the view.
DesktopView::~DesktopView() = default;

void DesktopView::Show(const QString& page, const render::Finish& finish) {
    const platform::CivilDate today = platform::Today();
    // Scripts stay with the page from load to load: without this, those of the last call, with its
    // date, would run again too.
    page_->scripts().clear();
    AddScript(*page_, render::ClockScript(QDate(today.Year, today.Month, today.Day)));
    AddScript(*page_, render::LivePageScript(finish));
    const QUrl address = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    page_->StayAt(address);
    view_->load(address);
}

void DesktopView::Place() {
    placed_ = true;
    if (placement_ != Placement::LayerShell) {
        view_->show();
        return;
    }
    layer_ = std::make_unique<wayland::LayerShellWindow>(*view_, *screen_);
    // Queued: the place says so from within its own handler.
    connect(layer_.get(), &wayland::LayerShellWindow::Closed, this, &DesktopView::Gone,
            Qt::QueuedConnection);
}

} // namespace dayvane::wallpaper::live
