#include "wallpaper/live/live_desktop.h"

#include "platform/clock.h"
#include "wallpaper/live/idle_memory.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/settings.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/x11/desktop_window.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <QWebEngineView>

#include <xcb/xproto.h>

#include <algorithm>

namespace dayvane::wallpaper::live {

namespace {

Q_LOGGING_CATEGORY(liveLog, "dayvane.live")

// A run changes the state's folder a few times in a row: one look once it is quiet.
constexpr int StateSettleMs = 100;
// Screens come and turn in a few steps, each a change of its own.
constexpr int ScreensSettleMs = 500;
// How long the page is left alone before what it touched is handed back: long enough that a
// pointer that rests a moment between days does not bring it back at each move.
constexpr int QuietMs = 20000;
// How much more the process may hold, quiet, than when it was first quiet: a few pages' decoded
// pictures.
constexpr qint64 WornKb = 64 * 1024;

// A point of Qt's on the X root, in its pixels: Qt keeps a screen's place and divides its size.
QPoint NativePoint(QPointF global) {
    const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
    if (screen == nullptr)
        return global.toPoint();
    const QPointF origin = screen->geometry().topLeft();
    return (origin + (global - origin) * screen->devicePixelRatio()).toPoint();
}

// What this process holds, its shares of pages it shares with others counted (PSS).
qint64 HeldKb() {
    QFile rollup("/proc/self/smaps_rollup");
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

QDate Today() {
    const platform::CivilDate today = platform::Today();
    return {today.Year, today.Month, today.Day};
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

LiveDesktop::LiveDesktop(platform::Environment environment, Placement placement, QString program)
    : environment_(std::move(environment)), placement_(placement), program_(std::move(program)),
      server_({profile_, localFilesOnly_, renderView_}) {
    // Off the record: the desktop keeps no cache or cookies of the page, on disk or long.
    profile_.setUrlRequestInterceptor(&localFilesOnly_);
    profile_.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_.setHttpCacheMaximumSize(1024 * 1024);

    stateSettles_.setSingleShot(true);
    stateSettles_.setInterval(StateSettleMs);
    connect(&stateSettles_, &QTimer::timeout, this, &LiveDesktop::ShowState);
    connect(&files_, &QFileSystemWatcher::directoryChanged, &stateSettles_,
            qOverload<>(&QTimer::start));
    // The page written anew: it is shown anew even where the state names it as before.
    connect(&files_, &QFileSystemWatcher::fileChanged, this, [this] {
        page_.clear();
        stateSettles_.start();
    });

    screensSettle_.setSingleShot(true);
    screensSettle_.setInterval(ScreensSettleMs);
    connect(&screensSettle_, &QTimer::timeout, this, [this] {
        MakeViews();
        Load();
        RefreshPicture("the screens changed");
    });
    const auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, &screensSettle_, qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
        follow(screen);
        screensSettle_.start();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, &screensSettle_, qOverload<>(&QTimer::start));

    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        server_.Forget();
        // Outside the log line: a category that is off evaluates none of its arguments.
        const std::size_t released = ReleaseIdleMemory();
        qCDebug(liveLog) << "quiet: handed back" << (released >> 20) << "MB of mappings";
        const qint64 held = HeldKb();
        qCDebug(liveLog) << "holds" << held / 1024 << "MB";
        if (settledKb_ < 0)
            settledKb_ = held;
        else if (held > settledKb_ + WornKb)
            emit Worn();
    });
    connect(&server_, &RenderServer::Served, &quiet_, qOverload<>(&QTimer::start));
    qApp->installEventFilter(this);

    connect(&day_, &DayWatch::DayMayHaveChanged, this, [this](const QString& why) {
        qCDebug(liveLog) << "the day may have changed:" << why;
        Load();
        RefreshPicture(why);
    });

    // A refresh that hangs is ended once a whole run and its wait have passed.
    refreshDeadline_.setSingleShot(true);
    refreshDeadline_.setInterval(
        std::chrono::duration_cast<std::chrono::milliseconds>(protocol::WindowPatience));
    connect(&refreshDeadline_, &QTimer::timeout, &refresh_, &QProcess::kill);
    refresh_.setStandardOutputFile(QProcess::nullDevice());
    refresh_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&refresh_, &QProcess::finished, this, [this] {
        refreshDeadline_.stop();
        if (refreshAgain_) {
            refreshAgain_ = false;
            RefreshPicture("a change came while the picture was being refreshed");
        }
    });
}

LiveDesktop::~LiveDesktop() {
    // The views' pages go before the profile they belong to.
    views_.clear();
    if (refresh_.state() != QProcess::NotRunning) {
        refresh_.kill();
        refresh_.waitForFinished(1000);
    }
}

void LiveDesktop::Start() {
    server_.Listen(render::LiveSocketPath(environment_));
    MakeViews();
    ShowState();
    if (ended_)
        return;
    // A set of an earlier day shows that day's page: the picture beneath is refreshed too.
    try {
        const auto state = state::ReadState(state::Places::For(environment_).StateFile);
        const QDate set = QDateTime::fromSecsSinceEpoch(state ? state->SetAt : 0).date();
        if (set != Today())
            RefreshPicture("the background was set on another day");
    } catch (const std::exception&) {
        // said as the state was shown
    }
}

void LiveDesktop::MakeViews() {
    views_.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        auto view = std::make_unique<DesktopView>(profile_, *screen, placement_);
        connect(view.get(), &DesktopView::Loaded, &quiet_, qOverload<>(&QTimer::start));
        connect(view.get(), &DesktopView::Loaded, this, [this] {
            if (loading_ > 0 && --loading_ == 0)
                emit Shown(page_, shownDay_);
        });
        // Its output went: the screens are looked at again.
        connect(view.get(), &DesktopView::Gone, &screensSettle_, qOverload<>(&QTimer::start));
        views_.push_back(std::move(view));
    }
}

void LiveDesktop::ShowState() {
    const state::Places places = state::Places::For(environment_);
    FollowFiles();
    std::optional<state::State> state;
    try {
        state = state::ReadState(places.StateFile);
    } catch (const std::exception& error) {
        // The next set writes it anew, and starts the live page again.
        End(QString::fromStdString(error.what()) + ": the live page stops");
        return;
    }
    if (!state) {
        End("No background has been set yet: the page goes live with the first one");
        return;
    }
    if (state->DailyRefresh == state::State::Refresh::UsersChoice) {
        End("The background was changed on the desktop: the live page stops");
        return;
    }
    state::BackgroundSettings settings;
    try {
        settings = state::ReadBackgroundSettings(environment_);
        if (!settings.Live) {
            End("The live page is turned off");
            return;
        }
    } catch (const state::BrokenSettings&) {
        settings.Live = true; // the defaults, and the page stays live until the user saves
    }
    const QString page = QString::fromStdString(state->Drawn.empty() ? state->Page : state->Drawn);
    const render::Finish finish{settings.CoverScreen, settings.ShowToday, settings.ReadableText,
                                settings.Marks
                                    ? QList<int>(state->EventDays.begin(), state->EventDays.end())
                                    : QList<int>()};
    const bool same = page == page_ && finish == finish_ && shownDay_ == Today();
    page_ = page;
    finish_ = finish;
    FollowFiles();
    if (!same)
        Load();
}

void LiveDesktop::Load() {
    if (page_.isEmpty() || ended_)
        return;
    shownDay_ = Today();
    loading_ = static_cast<int>(views_.size());
    qCDebug(liveLog) << "showing" << page_ << "for" << shownDay_;
    for (const std::unique_ptr<DesktopView>& view : views_)
        view->Show(page_, finish_);
}

// The picture beneath is made anew by a refresh of the companion's, which draws through this
// engine; the state it writes then shows here. One at a time, and one more for what came
// meanwhile.
void LiveDesktop::RefreshPicture(const QString& why) {
    if (ended_)
        return;
    if (refresh_.state() != QProcess::NotRunning) {
        refreshAgain_ = true;
        return;
    }
    qCDebug(liveLog) << "refreshing the picture:" << why;
    refresh_.start(program_, {"--refresh", "--today", Today().toString(Qt::ISODate)});
    refreshDeadline_.start();
}

void LiveDesktop::FollowFiles() {
    const QString folder = PathText(state::Places::For(environment_).StateFile.parent_path());
    if (!files_.directories().contains(folder))
        files_.addPath(folder);
    for (const QString& file : files_.files()) {
        if (file != page_)
            files_.removePath(file);
    }
    if (!page_.isEmpty() && !files_.files().contains(page_) && QFileInfo::exists(page_))
        files_.addPath(page_);
}

// The pointer over the page keeps it from being quiet. On X, the middle and right clicks on the
// page are the window manager's, as they were on the root before the page covered it: its menus.
// A manager takes a desktop window's own clicks itself where it has a use for them (openbox's
// scroll to another workspace, its left click): those are left to it, or it would have them
// twice. The page itself wants the pointer's hover alone.
bool LiveDesktop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Wheel:
        quiet_.start();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        quiet_.start();
        const auto button = static_cast<const QMouseEvent*>(event)->button();
        if (placement_ == Placement::DesktopWindow && OnAView(watched) &&
            (button == Qt::MiddleButton || button == Qt::RightButton)) {
            PassToTheWindowManager(*static_cast<const QMouseEvent*>(event));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool LiveDesktop::OnAView(QObject* watched) const {
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && std::ranges::any_of(views_, [&](const auto& view) {
               return widget->window() == &view->View();
           });
}

void LiveDesktop::PassToTheWindowManager(const QMouseEvent& event) {
    // The release goes with the press.
    if (event.type() == QEvent::MouseButtonRelease)
        return;
    const Qt::KeyboardModifiers held = event.modifiers();
    std::uint16_t modifiers = 0;
    modifiers |= held.testFlag(Qt::ShiftModifier) ? XCB_MOD_MASK_SHIFT : 0;
    modifiers |= held.testFlag(Qt::ControlModifier) ? XCB_MOD_MASK_CONTROL : 0;
    modifiers |= held.testFlag(Qt::AltModifier) ? XCB_MOD_MASK_1 : 0;
    modifiers |= held.testFlag(Qt::MetaModifier) ? XCB_MOD_MASK_4 : 0;
    x11::PassClickToRoot(event.button() == Qt::MiddleButton ? 2 : 3, modifiers,
                         NativePoint(event.globalPosition()));
}

void LiveDesktop::End(const QString& why) {
    if (ended_)
        return;
    ended_ = true;
    qCDebug(liveLog) << "ends:" << why;
    emit Ended(why);
}

} // namespace dayvane::wallpaper::live
