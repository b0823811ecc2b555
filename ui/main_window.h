#pragma once

#include "calendar/day_messages.h"
#include "platform/date_reader.h"
#include "wallpaper/client/runner.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace Ui {
class TMainP;
}

namespace dayvane::calendar {
struct CalendarSettings;
}

namespace dayvane::ui {

class ColorDialog;
class FileDialog;
class FontDialog;
class TAboutBox;
class TAlert;

// The main window: four tab pages holding every input of Generate, the Generate button and
// progress bar, the menu and the status bar that shows the hint under the pointer.
class TMainP : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainP)

public:
    // Where Generate gets the system's date reader from at the moment it runs.
    using DateReaderSource = std::function<platform::DateReader()>;

    explicit TMainP(TAlert& alert, DateReaderSource dates = &platform::DateReader::FromSystem,
                    wallpaper::client::Runner::Setup wallpaper =
                        wallpaper::client::Runner::Setup::FromEnvironment());
    ~TMainP() override;

    TAboutBox* AboutBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MExitClick();
    void DMessageChange();
    void AMessagebClick();
    void GenarateClick();
    void MAboutCalClick();
    void BrowseClick();
    void ImageOClick();
    void FontBClick();
    void scolorbClick();
    void dcolorbClick();
    void mcolorbClick();
    void FormCreate();
    void ShowHint();
    void MainPageChange();
    void WallpaperStatus(const QString& status);
    void WallpaperStarted();
    void WallpaperWarned(const QString& warning);
    void WallpaperFailed(const QString& statusLine, const QString& message);
    void StatusBarClick();

    void PlaceRadioButtonsInTabOrder();
    calendar::CalendarSettings ReadSettings() const;
    std::vector<std::string> MemoLines() const;
    static void PickFile(FileDialog& dialog, QLineEdit& field);
    static void PickColor(ColorDialog& dialog, QLineEdit& field);

    std::unique_ptr<Ui::TMainP> ui;
    TAlert& alert_;
    DateReaderSource dates_;
    calendar::DayMessages dayMessages_;
    QPointer<TAboutBox> aboutBox_;
    wallpaper::client::Runner* wallpaper_;
    QString wallpaperStatus_;
    // The warnings of the last run of the background, newest last.
    QStringList wallpaperWarnings_;

    // The standard dialogs, owned by the window and kept for the whole run.
    FileDialog* SaveDestin;
    FileDialog* Bkimaged;
    FontDialog* FontD;
    ColorDialog* scolord;
    ColorDialog* dcolord;
    ColorDialog* mcolord;
};

} // namespace dayvane::ui
