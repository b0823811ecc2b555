#pragma once

#include "ui/wallpaper_runner.h"
#include "wallpaper/background_settings.h"
#include "wallpaper/desktop_route.h"

#include <QWidget>

#include <memory>

class QListWidgetItem;

namespace Ui {
class TBackground;
}

namespace dayvane::wallpaper {

// "Dayvane Background": what the desktop shows and the page it follows, the daily refresh, and
// the calendars whose events the picture shows.
class TBackground : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackground)

public:
    // `program` is this program, which the window runs to refresh or stop.
    TBackground(Environment environment, ui::WallpaperRunner::Setup program);
    ~TBackground() override;

private:
    void RefreshNowClick();
    void DailyRefreshClick();
    void AddFileClick();
    void AddFolderClick();
    void CalendarsItemChanged();
    void ShowTodayClick();
    void RunStatus(const QString& line);
    void RunFailed(const QString& statusLine, const QString& message);
    void RunFinished();

    void ShowState();
    void ShowSettings(const BackgroundSettings& settings);
    void AddCalendar(const QString& path, bool shown);
    void Run(const QStringList& arguments);
    void Save();

    std::unique_ptr<Ui::TBackground> ui;
    Environment environment_;
    ui::WallpaperRunner* runner_;
    bool refreshRuns_ = false;
};

} // namespace dayvane::wallpaper
