#include "ui/main_window.h"

#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "messages/message_entry.h"
#include "ui/about_box.h"
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/pickers.h"
#include "ui/text_entry.h"
#include "ui_main_window.h"
#include "wallpaper/protocol/protocol.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace dayvane::ui {

namespace {

constexpr QSize ClientSize(640, 480);

std::string ToLocal8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The room the Color group leaves for the font's name right of its label.
constexpr int FontNameRoom = 209;

// What the status bar keeps of its width for itself: the message's indent and the size grip.
constexpr int StatusBarMargins = 32;
// The warnings of one run of the background kept at most, the newest last.
constexpr qsizetype MaxWallpaperWarnings = 20;

// Generate's view of the window's progress bar. The bar is painted at most once a frame, since
// painting it at every step would make up nearly all of Generate's time; Show() puts the last
// position on screen, so that the box that follows finds the bar where Generate left it.
class WindowProgressBar final : public calendar::ProgressBar {
public:
    static constexpr int FrameMs = 16;

    explicit WindowProgressBar(QProgressBar& bar) : bar_(bar), position_(bar.value()) {
        sinceShown_.start();
    }
    // An error leaves this bar on its way to the error box.
    ~WindowProgressBar() override { Show(); }

    int Position() const override { return position_; }
    void SetPosition(int position) override {
        position_ = qBound(bar_.minimum(), position, bar_.maximum());
        if (sinceShown_.hasExpired(FrameMs))
            Show();
    }

    void Show() {
        if (bar_.value() != position_)
            bar_.setValue(position_); // paints at once
        sinceShown_.restart();
    }

private:
    QProgressBar& bar_;
    int position_;
    QElapsedTimer sinceShown_;
};

} // namespace

TMainP::TMainP(TAlert& alert, DateReaderSource dates, wallpaper::client::Runner::Setup wallpaper)
    : ui(std::make_unique<Ui::TMainP>()), alert_(alert), dates_(std::move(dates)),
      wallpaper_(new wallpaper::client::Runner(std::move(wallpaper), this)),
      SaveDestin(NewSaveDestin(this)), Bkimaged(NewBkimaged(this)), FontD(NewFontD(this)),
      scolord(new ColorDialog(this, "scolord", Red)),
      dcolord(new ColorDialog(this, "dcolord", Lime)),
      mcolord(new ColorDialog(this, "mcolord", Blue)) {
    ui->setupUi(this);
    setWindowTitle(windowTitle().arg(DAYVANE_VERSION));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    centralWidget()->setFixedSize(ClientSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // A fixed frame: the status bar's size grip must change nothing either.
    setFixedSize(size());
    // Menus in the desktop's menu font, the bar like its drop-down entries: nothing of the
    // window's bold face passes on to it.
    QFont menuFont = QApplication::font("QMenu");
    menuFont.setResolveMask(QFont::AllPropertiesResolved);
    ui->MainMenu1->setFont(menuFont);
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setValidator(new NulFreeValidator(field));
    ui->Debug->setItemIndex(
        static_cast<int>(calendar::IndexOf(calendar::StartingDateOrder(dates_().Settings))));
    PlaceRadioButtonsInTabOrder();
    ui->MainPage->tabBar()->setFocus();
    CentreOnScreen(*this);

    connect(ui->Genarate, &QPushButton::clicked, this, Guarded(this, &TMainP::GenarateClick));
    connect(ui->MNew, &QAction::triggered, this, Guarded(this, &TMainP::GenarateClick));
    connect(ui->MExit, &QAction::triggered, this, Guarded(this, &TMainP::MExitClick));
    connect(ui->MAboutCal, &QAction::triggered, this, Guarded(this, &TMainP::MAboutCalClick));
    connect(ui->Dmessage, &QPlainTextEdit::textChanged, this,
            Guarded(this, &TMainP::DMessageChange));
    connect(ui->AMessageb, &QPushButton::clicked, this, Guarded(this, &TMainP::AMessagebClick));
    connect(ui->Browse, &QPushButton::clicked, this, Guarded(this, &TMainP::BrowseClick));
    connect(ui->ImageO, &QPushButton::clicked, this, Guarded(this, &TMainP::ImageOClick));
    connect(ui->FontB, &QPushButton::clicked, this, Guarded(this, &TMainP::FontBClick));
    connect(ui->scolorb, &QPushButton::clicked, this, Guarded(this, &TMainP::scolorbClick));
    connect(ui->dcolorb, &QPushButton::clicked, this, Guarded(this, &TMainP::dcolorbClick));
    connect(ui->mcolorb, &QPushButton::clicked, this, Guarded(this, &TMainP::mcolorbClick));
    connect(ui->MainPage, &TabControl::changed, this, Guarded(this, &TMainP::MainPageChange));
    connect(wallpaper_, &wallpaper::client::Runner::StatusChanged, this, &TMainP::WallpaperStatus);
    connect(wallpaper_, &wallpaper::client::Runner::Failed, this, &TMainP::WallpaperFailed);
    connect(wallpaper_, &wallpaper::client::Runner::RunStarted, this, &TMainP::WallpaperStarted);
    connect(wallpaper_, &wallpaper::client::Runner::Warned, this, &TMainP::WallpaperWarned);
    ui->StatusBar->installEventFilter(this);
    FormCreate();
}

// A click on the status bar reads the last run's warnings.
bool TMainP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->StatusBar && event->type() == QEvent::MouseButtonRelease)
        Guarded(this, &TMainP::StatusBarClick)();
    return QMainWindow::eventFilter(watched, event);
}

TMainP::~TMainP() = default;

void TMainP::PlaceRadioButtonsInTabOrder() {
    // The tab strip comes first; each radio group takes the place its tab order gives it, and
    // of its buttons Tab stops at the selected one only.
    const auto after = [](QWidget* previous, const RadioGroup& group) {
        for (QAbstractButton* button : group.Buttons()) {
            setTabOrder(previous, button);
            previous = button;
        }
        return previous;
    };
    setTabOrder(ui->MainPage->tabBar(), ui->DestinPath);
    after(ui->Browse, *ui->Month);
    after(after(ui->ImageO, *ui->Position), *ui->Revolution);
    after(ui->setwall, *ui->Debug);
}

void TMainP::FormCreate() {
    if (wallpaper_->Configuration().Available())
        ui->setwall->setStatusTip(wallpaper_->Configuration().Hint);
    connect(Application::Instance(), &Application::HintChanged, this,
            Guarded(this, &TMainP::ShowHint));
}

void TMainP::ShowHint() {
    // Away from every hint, the background's last word stays readable.
    const QString hint = Application::Instance()->Hint();
    ui->StatusBar->showMessage(hint.isEmpty() ? wallpaperStatus_ : hint);
}

void TMainP::MainPageChange() {
    // The groups each page shows; every other group is hidden, whatever page was showing.
    QWidget* const groups[] = {ui->Destg,    ui->Bkimage,    ui->Month, ui->Year,     ui->Debug,
                               ui->Position, ui->Revolution, ui->Color, ui->Reference};
    const std::array<std::vector<QWidget*>, 4> pages = {{
        {ui->Destg, ui->Bkimage},
        {ui->Month, ui->Year, ui->Debug},
        {ui->Position, ui->Revolution, ui->Color},
        {ui->Reference},
    }};
    const int index = ui->MainPage->tabIndex();
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    const auto& shown = pages[static_cast<std::size_t>(index)];
    for (QWidget* group : groups)
        group->setVisible(std::find(shown.begin(), shown.end(), group) != shown.end());
}

void TMainP::MExitClick() {
    close();
}

void TMainP::DMessageChange() {
    SetCaption(*ui->Messagel, QString::fromStdString(messages::CountCaption(
                                  ui->Dmessage->toPlainText().toUtf8().toStdString())));
}

std::vector<std::string> TMainP::MemoLines() const {
    // The lines as the memo shows them: a paragraph that wraps gives one line per row.
    QTextDocument* document = ui->Dmessage->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout());
    std::vector<std::string> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.next().isValid() && block.text().isEmpty())
            break; // a break at the very end adds no line; an empty memo has none
        layout->ensureBlockLayout(block);
        const QString text = block.text();
        for (int row = 0; row < block.layout()->lineCount(); ++row) {
            const QTextLine line = block.layout()->lineAt(row);
            lines.push_back(ToLocal8Bit(text.mid(line.textStart(), line.textLength())));
        }
    }
    return lines;
}

void TMainP::AMessagebClick() {
    messages::AddMessage(MemoLines(), ToLocal8Bit(ui->MDate->text()), dayMessages_);
    ui->MDate->clear();
}

calendar::CalendarSettings TMainP::ReadSettings() const {
    calendar::CalendarSettings settings;
    settings.DestinationText = ToLocal8Bit(ui->DestinPath->text());
    settings.YearText = ToLocal8Bit(ui->YearR->text());
    settings.PositionIndex = calendar::ChoiceAt<calendar::Position>(ui->Position->itemIndex());
    settings.ResolutionIndex =
        calendar::ChoiceAt<calendar::Resolution>(ui->Revolution->itemIndex());
    settings.MonthIndex = calendar::ChoiceAt<calendar::Month>(ui->Month->itemIndex());
    settings.DateOrder = calendar::ChoiceAt<calendar::DateOrder>(ui->Debug->itemIndex());
    settings.StandardColor = ToLocal8Bit(ui->scolor->text());
    settings.DateColor = ToLocal8Bit(ui->dcolor->text());
    settings.MessageColor = ToLocal8Bit(ui->mcolor->text());
    settings.BackgroundImage = ToLocal8Bit(ui->bkimagep->text());
    settings.FontFace = ToLocal8Bit(FontD->FaceName());
    return settings;
}

void TMainP::GenarateClick() {
    WindowProgressBar bar(*ui->ProgressBar);
    const calendar::GenerateContext context{
        bar,
        [this, &bar](const std::string& first, const std::optional<std::string>& second) {
            bar.Show();
            alert_.ShowAlert(first, second);
        },
        dates_()};
    const calendar::CalendarSettings settings = ReadSettings();
    const bool written = calendar::Generate(settings, dayMessages_, context);
    if (!written || !ui->setwall->isChecked())
        return;
    if (!wallpaper_->Configuration().Available()) {
        WallpaperStatus("Not set as the background: " + wallpaper_->Configuration().Unavailable);
        return;
    }
    // The alert is dismissed by now: the page becomes the background while the window goes on.
    const calendar::GenerateInputs inputs{settings, dayMessages_, context.Dates.Settings};
    // "--" before the page: a page whose name begins with "-" is a page all the same.
    const QString page =
        QFileInfo(QString::fromLocal8Bit(settings.DestinationText.c_str())).absoluteFilePath();
    wallpaper_->Start(
        {wallpaper::client::Argument(wallpaper::protocol::option::Inputs), "-", "--", page},
        QByteArray::fromStdString(calendar::Serialize(inputs)));
}

void TMainP::WallpaperStatus(const QString& status) {
    // An image's path can be longer than the bar: its middle gives way, the desktop's name at
    // the start and the note at the end stay; so does the count of the run's warnings.
    QStatusBar& bar = *ui->StatusBar;
    const QString warned = wallpaperWarnings_.isEmpty()
                               ? QString()
                               : QString(" (%1 warning%2)")
                                     .arg(wallpaperWarnings_.size())
                                     .arg(wallpaperWarnings_.size() == 1 ? "" : "s");
    const int room =
        bar.contentsRect().width() - StatusBarMargins - bar.fontMetrics().horizontalAdvance(warned);
    wallpaperStatus_ = bar.fontMetrics().elidedText(status, Qt::ElideMiddle, room) + warned;
    bar.showMessage(wallpaperStatus_);
}

void TMainP::WallpaperStarted() {
    wallpaperWarnings_.clear();
    ui->StatusBar->setToolTip({});
}

// Every warning of the run is kept until the next one: the status bar's tip and a click on it
// read them.
void TMainP::WallpaperWarned(const QString& warning) {
    if (wallpaperWarnings_.size() == MaxWallpaperWarnings)
        wallpaperWarnings_.removeFirst();
    wallpaperWarnings_ << warning;
    ui->StatusBar->setToolTip(wallpaperWarnings_.join('\n'));
}

void TMainP::StatusBarClick() {
    if (wallpaperWarnings_.isEmpty())
        return;
    QMessageBox box(QMessageBox::Information, Application::Title,
                    wallpaperWarnings_.size() == 1 ? "The background was set with a warning:"
                                                   : "The background was set with warnings:",
                    QMessageBox::Ok, this);
    box.setInformativeText(wallpaperWarnings_.join("\n\n"));
    box.exec();
}

void TMainP::WallpaperFailed(const QString& statusLine, const QString& message) {
    // The last progress line would tell a step that never ended; the box tells the whole, and
    // what the run warned of on the way.
    WallpaperStatus(statusLine);
    const QString warned = wallpaperWarnings_.isEmpty()
                               ? QString()
                               : "\n\nOn the way:\n" + wallpaperWarnings_.join('\n');
    Application::Instance()->ShowException(
        std::runtime_error((message + warned).toLocal8Bit().toStdString()));
}

void TMainP::PickFile(FileDialog& dialog, QLineEdit& field) {
    // Cancelling shows the dialog's file name again, replacing whatever was typed.
    dialog.Execute();
    if (!dialog.FileName().isEmpty())
        field.setText(dialog.FileName());
}

void TMainP::PickColor(ColorDialog& dialog, QLineEdit& field) {
    if (dialog.Execute())
        field.setText(QString::fromStdString(ColorToHexText(dialog.Color())));
}

void TMainP::BrowseClick() {
    PickFile(*SaveDestin, *ui->DestinPath);
}

void TMainP::ImageOClick() {
    PickFile(*Bkimaged, *ui->bkimagep);
}

void TMainP::FontBClick() {
    FontD->Execute();
    SetCaption(*ui->FontN, FontD->FaceName(), FontNameRoom);
}

void TMainP::scolorbClick() {
    PickColor(*scolord, *ui->scolor);
}

void TMainP::dcolorbClick() {
    PickColor(*dcolord, *ui->dcolor);
}

void TMainP::mcolorbClick() {
    PickColor(*mcolord, *ui->mcolor);
}

TAboutBox* TMainP::AboutBox() const {
    return aboutBox_;
}

void TMainP::MAboutCalClick() {
    aboutBox_ = new TAboutBox(this);
}

} // namespace dayvane::ui
