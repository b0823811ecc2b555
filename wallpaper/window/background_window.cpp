#include "wallpaper/window/background_window.h"

#include "platform/saved_file.h"
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/live_offer.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/window/ui_background_window.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

namespace dayvane::wallpaper::window {

namespace {

constexpr int PathRole = Qt::UserRole;
// How often the window asks the desktop whether the user chose a picture of their own.
constexpr int DesktopLookMs = 2000;
// How long the state's folder stays quiet before the window looks again.
constexpr int StateSettleMs = 100;
// A burst of changes to the calendars (ticks in a row) makes one refresh, this long after the
// last.
constexpr int ChangesPauseMs = 1500;
// The warnings of a run shown at most, the newest last.
constexpr qsizetype MaxWarnings = 6;
// What a window manager's frame may take of the screen's height.
constexpr int FrameRoom = 48;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString RefreshText(state::State::Refresh refresh) {
    switch (refresh) {
    case state::State::Refresh::On:
        return "The daily refresh runs.";
    case state::State::Refresh::NoManager:
        return "The daily refresh waits for the user's service manager, which does not answer; "
               "until it does, the background is refreshed at each login only, so a new month "
               "and changes to your calendars reach it at your next login.";
    case state::State::Refresh::UsersChoice:
        return "Your own picture is on the desktop, so the daily refresh is stopped.";
    case state::State::Refresh::Off:
        break;
    }
    return "The daily refresh is stopped.";
}

} // namespace

TBackground::TBackground(platform::Environment environment, client::Runner::Setup program)
    : ui(std::make_unique<Ui::TBackground>()), environment_(std::move(environment)),
      runner_(new client::Runner(std::move(program), this)) {
    ui->setupUi(this);
    ui->Progress->hide();
    ui->SettingsProblem->hide();
    ui->Warnings->hide();
    connect(ui->ShowAgain, &QPushButton::clicked, this, &TBackground::ShowAgainClick);
    connect(ui->RefreshNow, &QPushButton::clicked, this, &TBackground::RefreshNowClick);
    connect(ui->DailyRefresh, &QPushButton::clicked, this, &TBackground::DailyRefreshClick);
    connect(ui->AddFile, &QPushButton::clicked, this, &TBackground::AddFileClick);
    connect(ui->AddFolder, &QPushButton::clicked, this, &TBackground::AddFolderClick);
    connect(ui->RemoveCalendar, &QPushButton::clicked, this, &TBackground::RemoveCalendarClick);
    ui->Calendars->installEventFilter(this);
    changesPause_.setSingleShot(true);
    changesPause_.setInterval(ChangesPauseMs);
    connect(&changesPause_, &QTimer::timeout, this, &TBackground::ApplyChanges);
    connect(ui->ShowToday, &QCheckBox::clicked, this, &TBackground::ShowTodayClick);
    connect(ui->ReadableText, &QCheckBox::clicked, this, &TBackground::ReadableTextClick);
    connect(ui->CoverScreen, &QCheckBox::clicked, this, &TBackground::CoverScreenClick);
    connect(ui->MarkDays, &QCheckBox::clicked, this, &TBackground::MarkDaysClick);
    connect(ui->LiveDesktop, &QCheckBox::clicked, this, &TBackground::LiveDesktopClick);
    // Where the session does not let it, one sentence says why, and what would.
    const desktops::LiveOffer offer = desktops::FindLiveOffer(environment_);
    liveOffered_ = offer.Offered();
    ui->LiveDesktop->setEnabled(liveOffered_);
    ui->LiveWhyNot->setText(QString::fromStdString(offer.WhyNot));
    ui->LiveWhyNot->setVisible(!liveOffered_);
    connect(runner_, &client::Runner::StatusChanged, this, &TBackground::RunStatus);
    connect(runner_, &client::Runner::RunStarted, this, &TBackground::RunStarted);
    connect(runner_, &client::Runner::Warned, this, &TBackground::RunWarned);
    connect(runner_, &client::Runner::Failed, this, &TBackground::RunFailed);
    connect(runner_, &client::Runner::Finished, this, &TBackground::RunFinished);

    ShowSettingsAsSaved();
    connect(ui->Calendars, &QListWidget::itemChanged, this, &TBackground::CalendarsItemChanged);
    connect(ui->Calendars, &QListWidget::currentItemChanged, this,
            &TBackground::CalendarsCurrentChanged);
    CalendarsCurrentChanged();
    FollowTheState();
    FollowTheSettings();
    lookAtTheDesktop_.setInterval(DesktopLookMs);
    connect(&lookAtTheDesktop_, &QTimer::timeout, this, &TBackground::LookAtTheDesktop);
    lookAtTheDesktop_.start();
    ShowState();
    FitTheTexts();
    (ui->ShowAgain->isVisibleTo(this) ? ui->ShowAgain : ui->RefreshNow)->setFocus();
}

// Tall enough for every sentence as it wraps, where the screen has room: a window does not grow
// for a wrapped label by itself.
void TBackground::FitTheTexts() {
    if (!layout()->hasHeightForWidth())
        return;
    const int needed = layout()->totalHeightForWidth(width());
    const int room = screen()->availableGeometry().height() - FrameRoom;
    if (needed > height())
        resize(width(), std::max(height(), std::min(needed, room)));
}

TBackground::~TBackground() = default;

// A run from anywhere (the timer, the path unit, the command line, another window) puts a new
// state in place by a rename in its folder: the window shows it at once, and never an image
// that is gone.
void TBackground::FollowTheState() {
    const std::filesystem::path folder = state::Places::For(environment_).StateFile.parent_path();
    try {
        platform::MakeFolders(folder);
    } catch (const platform::FileError&) {
        return; // no state can be kept there either; there is nothing to follow
    }
    auto* watch = new QFileSystemWatcher({PathText(folder)}, this);
    // A run changes the folder a few times in a row: one look once it is quiet.
    stateChanged_.setSingleShot(true);
    stateChanged_.setInterval(StateSettleMs);
    connect(watch, &QFileSystemWatcher::directoryChanged, &stateChanged_,
            qOverload<>(&QTimer::start));
    connect(&stateChanged_, &QTimer::timeout, this, &TBackground::ShowState);
}

// Another window, or the user's own editor, may change the settings: each window shows them as
// saved, within a moment of the save (the careful save renames a new file into the folder).
void TBackground::FollowTheSettings() {
    const std::filesystem::path folder = state::BackgroundSettingsFile(environment_).parent_path();
    try {
        platform::MakeFolders(folder);
    } catch (const platform::FileError&) {
        return; // the settings cannot be saved there either: there is nothing to follow
    }
    auto* watch = new QFileSystemWatcher({PathText(folder)}, this);
    settingsChanged_.setSingleShot(true);
    settingsChanged_.setInterval(StateSettleMs);
    connect(watch, &QFileSystemWatcher::directoryChanged, &settingsChanged_,
            qOverload<>(&QTimer::start));
    connect(&settingsChanged_, &QTimer::timeout, this, &TBackground::ShowSettingsAsSaved);
}

void TBackground::ShowSettingsAsSaved() {
    try {
        ShowSettings(state::ReadBackgroundSettings(environment_));
        ui->SettingsProblem->hide();
    } catch (const state::BrokenSettings& broken) {
        ShowSettings({});
        ui->SettingsProblem->setText(QString::fromStdString(broken.what()));
        ui->SettingsProblem->show();
    }
}

// The user may choose a picture of their own in the desktop's settings at any time. While the
// daily refresh runs, the window asks the desktop now and then, apart, never holding the window
// up; a choice found runs the refresh at once, which stops for it as it would at its hour.
void TBackground::LookAtTheDesktop() {
    if (looking_ || !refreshRuns_ || runner_->Running())
        return;
    std::optional<state::State> state;
    try {
        state = state::ReadState(state::Places::For(environment_).StateFile);
    } catch (const std::exception&) {
        return; // said where the state is shown
    }
    const std::optional<desktops::Route> route =
        state ? desktops::RouteNamed(state->Desktop) : std::nullopt;
    if (!route)
        return;
    looking_ = true;
    auto* look = new QFutureWatcher<bool>(this);
    connect(look, &QFutureWatcher<bool>::finished, this, [this, look] {
        looking_ = false;
        if (look->result() && refreshRuns_ && !runner_->Running())
            Run({client::Argument(protocol::option::Refresh)});
        look->deleteLater();
    });
    look->setFuture(QtConcurrent::run([route = *route, shown = state->Shown()] {
        return desktops::ChangedOnTheDesktop(route, shown);
    }));
}

void TBackground::ShowState() {
    std::optional<state::State> state;
    try {
        state = state::ReadState(state::Places::For(environment_).StateFile);
    } catch (const std::exception& error) {
        ui->StateLabel->setText(QString::fromStdString(error.what()));
    }
    // Where the user's own background stopped the refresh, a refresh would stop again: the way
    // back is offered instead.
    const bool usersChoice = state && state->DailyRefresh == state::State::Refresh::UsersChoice;
    usersChoice_ = usersChoice;
    backgroundSet_ = state.has_value();
    const bool idle = state.has_value() && !runner_->Running();
    ui->ShowAgain->setVisible(usersChoice);
    ui->ShowAgain->setEnabled(idle);
    ui->RefreshNow->setEnabled(idle && !usersChoice);
    ui->DailyRefresh->setEnabled(idle && !usersChoice);
    if (!state) {
        ui->Thumbnail->setPixmap({});
        ui->Thumbnail->setText("No background set yet");
        ui->PageLabel->setText("No background set yet");
        return;
    }
    if (usersChoice) {
        // What the desktop shows is the user's own: what the calendar's last run said and warned
        // of no longer holds.
        if (!usersChoiceShown_) {
            ui->StatusLine->clear();
            ui->Warnings->clear();
            ui->Warnings->hide();
        }
        ShowUsersPicture(*state);
    } else {
        // The small copy where the set made one; older sets have the image alone.
        const QString thumbnail = PathText(state::ThumbnailOf(state->Image));
        const QPixmap image(QFileInfo::exists(thumbnail) ? thumbnail
                                                         : QString::fromStdString(state->Image));
        if (image.isNull())
            ui->Thumbnail->setText("The image is gone");
        else
            ShowThumbnail(image);
    }
    usersChoiceShown_ = usersChoice;
    ui->PageLabel->setText(
        "Follows " + QString::fromStdString(state->Page) +
        (state->FollowsMonth ? ", month by month" : ", in the month it was written for"));
    // A state of an earlier version does not say when: its image was written just before.
    const QDateTime set = state->SetAt > 0
                              ? QDateTime::fromSecsSinceEpoch(state->SetAt)
                              : QFileInfo(QString::fromStdString(state->Image)).lastModified();
    ui->StateLabel->setText("Set on " + QLocale().toString(set, QLocale::ShortFormat) + " on " +
                            QString::fromStdString(state->Desktop) + ". " +
                            RefreshText(state->DailyRefresh));
    refreshRuns_ = state->RefreshRuns();
    ui->DailyRefresh->setText(refreshRuns_ ? "Stop the daily refresh" : "Start the daily refresh");
}

// The user's own picture, as the desktop named it, where it is a file that can be read; else a
// plain sentence.
void TBackground::ShowUsersPicture(const state::State& state) {
    const std::optional<desktops::Route> route = desktops::RouteNamed(state.Desktop);
    for (const std::string& picture : state.UsersPictures) {
        const std::string file = route ? desktops::FileShown(*route, picture) : std::string();
        const QPixmap image(file.empty() ? QString() : QString::fromStdString(file));
        if (!image.isNull()) {
            ShowThumbnail(image);
            return;
        }
    }
    ui->Thumbnail->setPixmap({});
    ui->Thumbnail->setText("Your own picture");
}

// The whole image, its aspect kept, drawn for the label's device pixels: sharp at any scale.
void TBackground::ShowThumbnail(const QPixmap& image) {
    const int frame = ui->Thumbnail->frameWidth();
    const QSize room = ui->Thumbnail->minimumSize() - QSize(2 * frame, 2 * frame);
    const qreal ratio = devicePixelRatioF();
    QPixmap shown = image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    ui->Thumbnail->setPixmap(shown);
}

// The list made to match the settings and the calendars found, in place: the item whose change
// is being saved stays where it is.
void TBackground::ShowSettings(const state::BackgroundSettings& settings) {
    const QSignalBlocker quiet(ui->Calendars);
    ui->ShowToday->setChecked(settings.ShowToday);
    ui->ReadableText->setChecked(settings.ReadableText);
    ui->CoverScreen->setChecked(settings.CoverScreen);
    ui->MarkDays->setChecked(settings.Marks);
    ui->LiveDesktop->setChecked(liveOffered_ && settings.Live);
    QStringList listed;
    for (const state::BackgroundSettings::Calendar& calendar : settings.Calendars) {
        ListCalendar(calendar.Path, calendar.Shown, {});
        listed << calendar.Path;
    }
    // Calendars of this computer's calendar programs, offered but not shown until ticked.
    for (const state::FoundCalendar& found : state::FoundCalendars(environment_)) {
        if (!listed.contains(found.Path))
            ListCalendar(found.Path, false, found.From);
        listed << found.Path;
    }
    for (int row = ui->Calendars->count() - 1; row >= 0; --row) {
        if (!listed.contains(ui->Calendars->item(row)->data(PathRole).toString()))
            delete ui->Calendars->takeItem(row);
    }
    CalendarsCurrentChanged();
}

// Lists a calendar, or shows the one listed as it now stands.
void TBackground::ListCalendar(const QString& path, bool shown, const QString& from) {
    const Qt::CheckState state = shown ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < ui->Calendars->count(); ++row) {
        QListWidgetItem* listed = ui->Calendars->item(row);
        if (listed->data(PathRole).toString() == path) {
            if (listed->checkState() != state)
                listed->setCheckState(state);
            return;
        }
    }
    const QString name = QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(from.isEmpty() ? name + " \u2014 " + path
                                                    : name + " \u2014 " + from + " (" + path + ")");
    item->setData(PathRole, path);
    item->setToolTip(path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(state);
    ui->Calendars->addItem(item);
}

void TBackground::Change(const std::function<void(state::BackgroundSettings&)>& change) {
    state::BackgroundSettings settings;
    bool unread = false;
    try {
        settings = state::ReadBackgroundSettings(environment_);
    } catch (const state::BrokenSettings&) {
        unread = true; // said when the window opened; kept aside before this change is saved
    }
    const state::BackgroundSettings before = settings;
    try {
        change(settings);
    } catch (const state::TooManyCalendars& full) {
        ui->StatusLine->setText(QString::fromStdString(full.what()));
        ShowSettings(before);
        return;
    }
    try {
        // The list that could not be read is the user's all the same: it is never saved over.
        const QString keptAside =
            unread ? PathText(state::KeepBrokenSettingsAside(environment_)) : QString();
        state::SaveBackgroundSettings(environment_, settings);
        ui->SettingsProblem->hide();
        ui->Warnings->hide();
        if (unread)
            ui->StatusLine->setText("The settings file that could not be read is kept as " +
                                    keptAside + "; your choices are saved anew");
    } catch (const std::exception& error) {
        // Nothing changed on disk: the list shows what is kept.
        ui->StatusLine->setText(QString::fromStdString(error.what()));
        ShowSettings(before);
        return;
    }
    try {
        if (refreshRuns_)
            refresh::WatchCalendars(environment_, settings.ShownCalendars(),
                                    runner_->Configuration().Program);
    } catch (const std::exception& error) {
        ui->StatusLine->setText(QString::fromStdString(error.what()));
    }
    ShowSettings(settings);
    changesPause_.start();
}

// The changes reach the desktop by themselves: a refresh, where a background is set and the
// user's own choice did not stop the refresh.
void TBackground::ApplyChanges() {
    if (backgroundSet_ && !usersChoice_)
        Run({client::Argument(protocol::option::Refresh)});
}

// A picker of the window's own, which a keyboard user and a test reach like any dialog; it opens
// where the last one was left, or in the home folder.
QString TBackground::Pick(QFileDialog::FileMode mode, const QString& title) {
    QFileDialog dialog(this, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setDirectory(lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    else
        dialog.setNameFilters({"iCalendar files (*.ics)", "All files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString picked = dialog.selectedFiles().front();
    lastFolder_ = QFileInfo(picked).absolutePath();
    return picked;
}

void TBackground::Run(const QStringList& arguments) {
    ui->ShowAgain->setEnabled(false);
    ui->RefreshNow->setEnabled(false);
    ui->DailyRefresh->setEnabled(false);
    ui->Progress->show();
    runner_->Start(arguments);
}

void TBackground::ShowAgainClick() {
    Run({client::Argument(protocol::option::Resume)});
}

void TBackground::RefreshNowClick() {
    Run({client::Argument(protocol::option::Refresh)});
}

void TBackground::DailyRefreshClick() {
    // A refresh starts the daily refresh again where it is stopped.
    Run({client::Argument(refreshRuns_ ? protocol::option::Stop : protocol::option::Refresh)});
}

void TBackground::AddFileClick() {
    const QString file = Pick(QFileDialog::ExistingFile, "Add calendar file");
    if (!file.isEmpty())
        Change([&](state::BackgroundSettings& settings) { settings.SetShown(file, true); });
}

void TBackground::AddFolderClick() {
    const QString folder = Pick(QFileDialog::Directory, "Add calendar folder");
    if (!folder.isEmpty())
        Change([&](state::BackgroundSettings& settings) { settings.SetShown(folder, true); });
}

// The Delete key on the list removes the calendar it is on, as Remove does.
bool TBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Calendars && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        RemoveCalendarClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TBackground::RemoveCalendarClick() {
    const QListWidgetItem* item = ui->Calendars->currentItem();
    if (item == nullptr)
        return;
    const QString path = item->data(PathRole).toString();
    Change([&](state::BackgroundSettings& settings) { settings.Remove(path); });
}

void TBackground::CalendarsItemChanged(QListWidgetItem* item) {
    const QString path = item->data(PathRole).toString();
    const bool shown = item->checkState() == Qt::Checked;
    Change([&](state::BackgroundSettings& settings) { settings.SetShown(path, shown); });
}

void TBackground::CalendarsCurrentChanged() {
    ui->RemoveCalendar->setEnabled(ui->Calendars->currentItem() != nullptr);
}

void TBackground::ShowTodayClick() {
    const bool shown = ui->ShowToday->isChecked();
    Change([&](state::BackgroundSettings& settings) { settings.ShowToday = shown; });
}

// The panels change the image alone: the page and its colours stay as the user wrote them.
void TBackground::ReadableTextClick() {
    const bool readable = ui->ReadableText->isChecked();
    Change([&](state::BackgroundSettings& settings) { settings.ReadableText = readable; });
}

void TBackground::CoverScreenClick() {
    const bool cover = ui->CoverScreen->isChecked();
    Change([&](state::BackgroundSettings& settings) { settings.CoverScreen = cover; });
}

// The marks change the image alone, as the panels do.
void TBackground::MarkDaysClick() {
    const bool marks = ui->MarkDays->isChecked();
    Change([&](state::BackgroundSettings& settings) { settings.Marks = marks; });
}

// The companion turns it on or off, where it starts or ends the engine that shows it: the window
// links none of it.
void TBackground::LiveDesktopClick() {
    const bool live = ui->LiveDesktop->isChecked();
    ui->LiveDesktop->setEnabled(false);
    Run({client::Argument(protocol::option::Live), live ? "on" : "off"});
}

void TBackground::RunStatus(const QString& line) {
    ui->StatusLine->setText(line);
}

void TBackground::RunStarted() {
    warnings_.clear();
    ui->Warnings->clear();
    ui->Warnings->hide();
}

// Every warning of the run stays in sight until the next run, not only the last line.
void TBackground::RunWarned(const QString& warning) {
    warnings_ << warning;
    QStringList shown = warnings_.mid(std::max<qsizetype>(0, warnings_.size() - MaxWarnings));
    if (warnings_.size() > MaxWarnings)
        shown.prepend(
            QString("%1 earlier warnings are left out.").arg(warnings_.size() - MaxWarnings));
    ui->Warnings->setText(shown.join('\n'));
    ui->Warnings->show();
}

void TBackground::RunFailed(const QString& statusLine, const QString& message) {
    ui->StatusLine->setText(statusLine);
    QMessageBox::critical(this, windowTitle(), message + ".");
}

void TBackground::RunFinished() {
    ui->Progress->hide();
    ui->LiveDesktop->setEnabled(liveOffered_);
    // What the run kept of the live page, which a refused --live on did not change.
    try {
        ui->LiveDesktop->setChecked(liveOffered_ &&
                                    state::ReadBackgroundSettings(environment_).Live);
    } catch (const state::BrokenSettings&) {
        // said when the window opened
    }
    ShowState();
}

} // namespace dayvane::wallpaper::window
