#pragma once

#include "platform/environment.h"
#include "wallpaper/live/day_watch.h"
#include "wallpaper/live/desktop_view.h"
#include "wallpaper/live/render_server.h"
#include "wallpaper/render/page_scripts.h"
#include "wallpaper/render/unattended_page.h"

#include <QDate>
#include <QFileSystemWatcher>
#include <QMouseEvent>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>
#include <vector>

namespace dayvane::wallpaper::live {

// The page on the desktop itself, for the session: one engine, one view for each screen, and
// the renders that runs ask of its engine. It shows the page the last set drew (the state
// names it), finished as its picture is, and keeps it true: it loads it anew when a set or a
// refresh changes the state, when the page is written anew, and, with a refresh of the picture
// beneath, at midnight, when the clock or the time zone is set, after a resume and when screens
// come, go or turn. It ends once there is nothing to show: no background set, the user's own
// chosen on the desktop, or the live page turned off.
class LiveDesktop final : public QObject {
    Q_OBJECT

public:
    // `program` is the companion, run for each refresh of the picture beneath.
    LiveDesktop(platform::Environment environment, Placement placement, QString program);
    ~LiveDesktop() override;
    Q_DISABLE_COPY_MOVE(LiveDesktop)

    // Listens for renders and shows the page. Raises std::runtime_error where another live page
    // runs, or there is nothing to show (the sentence says why).
    void Start();

    // The views, one a screen, for the tests.
    const std::vector<std::unique_ptr<DesktopView>>& Views() const { return views_; }

signals:
    // Every view has loaded the page anew.
    void Shown(const QString& page, QDate today);
    // There is nothing more to show: the sentence says why.
    void Ended(const QString& why);
    // The engine holds well more than it did when the page was first quiet, though quiet again:
    // the engine keeps what each page it loads leaves behind, which a fresh start lets go of.
    void Worn();

private:
    void MakeViews();
    // Reads the state and the settings; shows the page drawn, or ends.
    void ShowState();
    void Load();
    void RefreshPicture(const QString& why);
    void FollowFiles();
    void End(const QString& why);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool OnAView(QObject* watched) const;
    void PassToTheWindowManager(const QMouseEvent& event);

    platform::Environment environment_;
    Placement placement_;
    QString program_;
    render::LocalFilesOnly localFilesOnly_;
    QWebEngineProfile profile_;
    QWebEngineView renderView_; // the runs' renders'
    std::vector<std::unique_ptr<DesktopView>> views_;
    RenderServer server_;
    DayWatch day_;
    QFileSystemWatcher files_;
    QTimer stateSettles_;
    // Restarted by whatever the page does (a load, a render, the pointer over it): once it has
    // been quiet a while, what the process touched doing it is handed back.
    QTimer quiet_;
    qint64 settledKb_ = -1;
    QTimer screensSettle_;
    QProcess refresh_;
    QTimer refreshDeadline_;
    bool refreshAgain_ = false;
    int loading_ = 0;
    QString page_;
    render::Finish finish_;
    QDate shownDay_;
    bool ended_ = false;
};

} // namespace dayvane::wallpaper::live
