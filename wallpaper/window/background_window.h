#pragma once

#include "platform/environment.h"
#include "wallpaper/client/runner.h"
#include "wallpaper/state/settings.h"
#include "wallpaper/state/state_file.h"

#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidgetItem;

namespace Ui {
class TBackground;
}

namespace dayvane::wallpaper::window {

// "Dayvane Background": what the desktop shows and the page it follows, the daily refresh, and
// the calendars whose events the picture shows.
class TBackground : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackground)

public:
    // `program` is the companion, which the window runs to refresh or stop.
    TBackground(platform::Environment environment, client::Runner::Setup program);
    ~TBackground() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowAgainClick();
    void RefreshNowClick();
    void DailyRefreshClick();
    void AddFileClick();
    void AddFolderClick();
    void RemoveCalendarClick();
    void CalendarsItemChanged(QListWidgetItem* item);
    void CalendarsCurrentChanged();
    void ShowTodayClick();
    void ReadableTextClick();
    void CoverScreenClick();
    void MarkDaysClick();
    void LiveDesktopClick();
    void RunStatus(const QString& line);
    void RunStarted();
    void RunWarned(const QString& warning);
    void RunFailed(const QString& statusLine, const QString& message);
    void RunFinished();

    void FollowTheState();
    void ShowState();
    void FollowTheSettings();
    void LookAtTheDesktop();
    void ShowSettingsAsSaved();
    void ShowThumbnail(const QPixmap& image);
    void ShowUsersPicture(const state::State& state);
    void ShowSettings(const state::BackgroundSettings& settings);
    void FitTheTexts();
    void ListCalendar(const QString& path, bool shown, const QString& from);
    QString Pick(QFileDialog::FileMode mode, const QString& title);
    void Run(const QStringList& arguments);
    // Makes a change to the settings as they stand on disk, another window's changes kept, and
    // applies it to the desktop once the changes pause.
    void Change(const std::function<void(state::BackgroundSettings&)>& change);
    void ApplyChanges();

    std::unique_ptr<Ui::TBackground> ui;
    platform::Environment environment_;
    client::Runner* runner_;
    bool refreshRuns_ = false;
    bool usersChoice_ = false;
    bool usersChoiceShown_ = false;
    bool backgroundSet_ = false;
    QTimer stateChanged_;
    QTimer settingsChanged_;
    QTimer lookAtTheDesktop_;
    bool looking_ = false;
    QTimer changesPause_;
    QString lastFolder_;
    QStringList warnings_;
    // Whether the session lets the page live on its desktop, read once, as the window opens.
    bool liveOffered_ = false;
};

} // namespace dayvane::wallpaper::window
