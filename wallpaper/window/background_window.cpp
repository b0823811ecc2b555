#include "wallpaper/window/background_window.h"

#include "platform/saved_file.h"
#include "wallpaper/client/protocol.h"
#include "wallpaper/refresh/units.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/window/ui_background_window.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>

namespace dayvane::wallpaper {

namespace {

constexpr int PathRole = Qt::UserRole;
// How long the state's folder stays quiet before the window looks again.
constexpr int StateSettleMs = 100;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString RefreshText(State::Refresh refresh) {
    switch (refresh) {
    case State::Refresh::On:
        return "The daily refresh runs.";
    case State::Refresh::NoManager:
        return "The daily refresh waits for the user's service manager, which does not answer; "
               "the background is refreshed at each login.";
    case State::Refresh::UsersChoice:
        return "The background was changed on the desktop, so the daily refresh stopped.";
    case State::Refresh::Off:
        break;
    }
    return "The daily refresh is stopped.";
}

// A picker of the window's own, which a keyboard user and a test reach like any dialog.
QString Pick(QWidget* parent, QFileDialog::FileMode mode, const QString& title) {
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::ExistingFile)
        dialog.setNameFilters({"iCalendar files (*.ics)", "All files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace

TBackground::TBackground(platform::Environment environment, Runner::Setup program)
    : ui(std::make_unique<Ui::TBackground>()), environment_(std::move(environment)),
      runner_(new Runner(std::move(program), this)) {
    ui->setupUi(this);
    ui->Progress->hide();
    ui->SettingsProblem->hide();
    connect(ui->ShowAgain, &QPushButton::clicked, this, &TBackground::ShowAgainClick);
    connect(ui->RefreshNow, &QPushButton::clicked, this, &TBackground::RefreshNowClick);
    connect(ui->DailyRefresh, &QPushButton::clicked, this, &TBackground::DailyRefreshClick);
    connect(ui->AddFile, &QPushButton::clicked, this, &TBackground::AddFileClick);
    connect(ui->AddFolder, &QPushButton::clicked, this, &TBackground::AddFolderClick);
    connect(ui->ShowToday, &QCheckBox::clicked, this, &TBackground::ShowTodayClick);
    connect(runner_, &Runner::StatusChanged, this, &TBackground::RunStatus);
    connect(runner_, &Runner::Failed, this, &TBackground::RunFailed);
    connect(runner_, &Runner::Finished, this, &TBackground::RunFinished);

    try {
        ShowSettings(ReadBackgroundSettings(environment_));
    } catch (const BrokenSettings& broken) {
        ShowSettings({});
        ui->SettingsProblem->setText(QString::fromStdString(broken.what()));
        ui->SettingsProblem->show();
    }
    connect(ui->Calendars, &QListWidget::itemChanged, this, &TBackground::CalendarsItemChanged);
    FollowTheState();
    ShowState();
    (ui->ShowAgain->isVisibleTo(this) ? ui->ShowAgain : ui->RefreshNow)->setFocus();
}

TBackground::~TBackground() = default;

// A run from anywhere (the timer, the path unit, the command line, another window) puts a new
// state in place by a rename in its folder: the window shows it at once, and never an image
// that is gone.
void TBackground::FollowTheState() {
    const std::filesystem::path folder = Places::For(environment_).StateFile.parent_path();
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

void TBackground::ShowState() {
    std::optional<State> state;
    try {
        state = ReadState(Places::For(environment_).StateFile);
    } catch (const std::exception& error) {
        ui->StateLabel->setText(QString::fromStdString(error.what()));
    }
    // Where the user's own background stopped the refresh, a refresh would stop again: the way
    // back is offered instead.
    const bool usersChoice = state && state->DailyRefresh == State::Refresh::UsersChoice;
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
    // The small copy where the set made one; older sets have the image alone.
    const QString thumbnail = PathText(ThumbnailOf(state->Image));
    const QPixmap image(QFileInfo::exists(thumbnail) ? thumbnail
                                                     : QString::fromStdString(state->Image));
    if (image.isNull())
        ui->Thumbnail->setText("The image is gone");
    else
        ShowThumbnail(image);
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

// The whole image, its aspect kept, drawn for the label's device pixels: sharp at any scale.
void TBackground::ShowThumbnail(const QPixmap& image) {
    const int frame = ui->Thumbnail->frameWidth();
    const QSize room = ui->Thumbnail->minimumSize() - QSize(2 * frame, 2 * frame);
    const qreal ratio = devicePixelRatioF();
    QPixmap shown = image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    ui->Thumbnail->setPixmap(shown);
}

void TBackground::ShowSettings(const BackgroundSettings& settings) {
    ui->ShowToday->setChecked(settings.ShowToday);
    for (const BackgroundSettings::Calendar& calendar : settings.Calendars)
        ListCalendar(calendar.Path, calendar.Shown);
    // Calendars of this computer's calendar programs, offered but not shown until ticked.
    for (const QString& found : FoundCalendars(environment_))
        ListCalendar(found, false);
}

void TBackground::ListCalendar(const QString& path, bool shown) {
    for (int row = 0; row < ui->Calendars->count(); ++row) {
        if (ui->Calendars->item(row)->data(PathRole).toString() == path)
            return;
    }
    auto* item = new QListWidgetItem(QFileInfo(path).fileName() + " \u2014 " + path);
    item->setData(PathRole, path);
    item->setToolTip(path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    ui->Calendars->addItem(item);
}

void TBackground::Save() {
    BackgroundSettings settings;
    settings.ShowToday = ui->ShowToday->isChecked();
    for (int row = 0; row < ui->Calendars->count(); ++row) {
        const QListWidgetItem* item = ui->Calendars->item(row);
        settings.Calendars.push_back(
            {item->data(PathRole).toString(), item->checkState() == Qt::Checked});
    }
    try {
        SaveBackgroundSettings(environment_, settings);
        ui->SettingsProblem->hide();
        if (refreshRuns_)
            WatchCalendars(environment_, settings.ShownCalendars(),
                           runner_->Configuration().Program);
    } catch (const std::exception& error) {
        ui->StatusLine->setText(QString::fromStdString(error.what()));
    }
}

void TBackground::Run(const QStringList& arguments) {
    ui->ShowAgain->setEnabled(false);
    ui->RefreshNow->setEnabled(false);
    ui->DailyRefresh->setEnabled(false);
    ui->Progress->show();
    runner_->Start(arguments);
}

void TBackground::ShowAgainClick() {
    Run({Argument(protocol::option::Resume)});
}

void TBackground::RefreshNowClick() {
    Run({Argument(protocol::option::Refresh)});
}

void TBackground::DailyRefreshClick() {
    // A refresh starts the daily refresh again where it is stopped.
    Run({Argument(refreshRuns_ ? protocol::option::Stop : protocol::option::Refresh)});
}

void TBackground::AddFileClick() {
    const QString file = Pick(this, QFileDialog::ExistingFile, "Add calendar file");
    if (file.isEmpty())
        return;
    ListCalendar(file, true);
    Save();
}

void TBackground::AddFolderClick() {
    const QString folder = Pick(this, QFileDialog::Directory, "Add calendar folder");
    if (folder.isEmpty())
        return;
    ListCalendar(folder, true);
    Save();
}

void TBackground::CalendarsItemChanged() {
    Save();
}

void TBackground::ShowTodayClick() {
    Save();
}

void TBackground::RunStatus(const QString& line) {
    ui->StatusLine->setText(line);
}

void TBackground::RunFailed(const QString& statusLine, const QString& message) {
    ui->StatusLine->setText(statusLine);
    QMessageBox::critical(this, windowTitle(), message + ".");
}

void TBackground::RunFinished() {
    ui->Progress->hide();
    ShowState();
}

} // namespace dayvane::wallpaper
