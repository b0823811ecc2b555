// The Dayvane Background window, run as a user would: what it shows of the background set, the
// daily refresh stopped and started through the real program, and the calendars chosen.
#include "testing/environment_guard.h"
#include "testing/temp_folder.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/settings.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/window/background_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace dayvane;
using namespace dayvane::wallpaper;
namespace fs = std::filesystem;

// Drives a real TBackground window with simulated clicks and keys inside a scratch session, then
// checks its widgets against the state and settings files on disk. MakeSession() builds that
// session before a test, and cleanup() takes it down. A test first shapes the session (variables,
// a page set, a state or settings file) and then calls ShowWindow(), because the window is judged
// by what it finds as it opens. Refreshes run the real companion program in another process, so
// their results are awaited with timeouts. File dialogs are modal, so what to do in one is queued
// before the click that opens it.
class BackgroundWindowTest : public QObject {
    Q_OBJECT

private:
    // Gives the scratch file's path as a QString, ready to compare with widget texts and settings.
    // It needs folder_, so it works only between init() and cleanup().
    QString Path(const std::string& name) const {
        return QString::fromStdString(folder_->File(name));
    }

    // A session of the test's own: its folders, a KDE desktop whose tool and systemctl are
    // stand-ins, and a user service manager's socket that answers.
    void MakeSession() {
        // The folder comes first because the variables set through guard_ point into it; cleanup()
        // lets go of the two in the opposite order.
        folder_ = std::make_unique<test::TempFolder>();
        guard_ = std::make_unique<test::EnvironmentGuard>();
        // The folders must exist before they are used: bind() below does not create
        // "runtime/systemd", and the scripts are written straight into "bin".
        for (const char* name : {"config", "data", "state", "runtime/systemd", "bin", "home"})
            fs::create_directories(folder_->Path() / name);
        // Each script appends its own path and arguments as one line to the file "calls", which
        // lets a test read afterwards how the tools were called. Nothing on the real desktop or in
        // the real service manager is touched by them.
        for (const char* tool : {"plasma-apply-wallpaperimage", "systemctl"})
            test::WriteScript(folder_->Path() / "bin" / tool,
                              "echo \"$0 $*\" >> '" + folder_->File("calls") + "'\n");
        guard_->Set("XDG_CONFIG_HOME", folder_->File("config"));
        guard_->Set("XDG_DATA_HOME", folder_->File("data"));
        guard_->Set("XDG_STATE_HOME", folder_->File("state"));
        guard_->Set("XDG_RUNTIME_DIR", folder_->File("runtime"));
        // KDE is the starting point for each test. One that needs another desktop overrides this
        // before its first SetPage(), so that program and window see the same desktop.
        guard_->Set("XDG_CURRENT_DESKTOP", "KDE");
        guard_->Set("HOME", folder_->File("home"));
        guard_->Set("PATH", folder_->File("bin") + ":/usr/bin:/bin");
        // Zeroed, because std::string::copy() writes no terminating null: with at most sizeof
        // sun_path - 1 characters copied, the last byte stays zero and ends the path. The scratch
        // folder's path must therefore be short enough to fit whole.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        folder_->File("runtime/systemd/private")
            .copy(address.sun_path, sizeof address.sun_path - 1);
        // Close-on-exec keeps the programs that the tests start from inheriting the listening
        // socket.
        manager_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(bind(manager_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        // Nothing here calls accept(). The kernel completes a connection to a listening socket by
        // itself and queues it, which is enough for a caller that only checks whether someone
        // answers.
        QVERIFY(listen(manager_, 8) == 0);
    }

    // Sets a page as the background through the real program; whether it did.
    bool SetPage(const std::string& name = "page.html") {
        // The page is rewritten at each call, and its name is what the window later shows in
        // PageLabel; a test that sets two pages gives them different names to tell them apart.
        test::WriteBytes(folder_->Path() / name,
                         "<HTML><BODY BGCOLOR=000000><font color=ff0000>May</font></BODY></HTML>");
        // Started without an environment of its own, the program inherits this process's
        // variables, and so works on the same scratch folders as the window.
        QProcess set;
        set.start(DAYVANE_WALLPAPER_PROGRAM, {"--size", "320x200", Path(name)});
        // The exit code means something only once the program has ended, so it is read after
        // waitForFinished() succeeds. A program that does not start, or is still running after 60
        // seconds, counts as not done.
        const bool done = set.waitForFinished(60000) && set.exitCode() == 0;
        // The caller's QVERIFY would say only that the result was false; the program's own
        // complaint goes to the log here.
        if (!done)
            qWarning("%s", set.readAllStandardError().constData());
        return done;
    }

    // The state of the last set, its daily refresh standing as `refresh` says.
    static state::State WithRefresh(state::State::Refresh refresh) {
        const auto places = state::Places::For(platform::Environment::OfThisProcess());
        // Dereferenced without a check, so a SetPage() must have succeeded before. Everything but
        // DailyRefresh is kept as the program wrote it, and the result is returned for comparing
        // later, for instance its Image.
        state::State state = *state::ReadState(places.StateFile);
        state.DailyRefresh = refresh;
        state::WriteState(places.StateFile, state);
        return state;
    }

    // A window running the real program, each run counted.
    std::unique_ptr<window::TBackground> NewWindow() {
        client::Runner::Setup program{DAYVANE_WALLPAPER_PROGRAM, {}};
        // Replaces how the runner makes its process: the run is counted, then started as usual.
        // SetPage() starts a process of its own and is not counted, so runs_ holds the windows'
        // runs alone. The lambda keeps `this`, so a window must not outlive the test object.
        program.NewRun = [this] {
            ++runs_;
            return client::StartProcess();
        };
        auto window =
            std::make_unique<window::TBackground>(platform::Environment::OfThisProcess(), program);
        window->show();
        // Focus, visibility and sizes are checked right after this, and they settle only once the
        // window is on the screen. It warns instead of using QVERIFY, which returns no value and
        // so cannot stand in a function that returns one.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not shown");
        return window;
    }

    // The new window is built and shown before the assignment destroys the old one. A test that
    // wants to see a window opened anew resets window_ first, so that the two are never open
    // together.
    void ShowWindow() { window_ = NewWindow(); }

    // The file dialog that opens next, as the test finds it once it shows.
    void InNextDialog(const std::function<void(QFileDialog*)>& use) {
        // A zero timer fires when an event loop next runs. The click that follows opens the modal
        // dialog, whose own loop then runs this, so the call must come before the click. `use` is
        // copied because this function has returned by then.
        QTimer::singleShot(0, this, [use] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                use(dialog);
        });
    }

    // On the box: a check box takes clicks on its box and its text only.
    void Tick(const QString& name) {
        // Aims 8 pixels from the left edge and half way down: for a box 20 pixels high that is the
        // point (8, 10), on the tick mark. The middle of a box stretched wide by its layout could
        // lie past its text, where a click does nothing.
        auto* box = Find<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Looks in window_ alone, by type and object name at any depth; a test with a second window
    // calls findChild() on that one itself.
    template <class T> T* Find(const QString& name) const {
        T* child = window_->findChild<T*>(name);
        // Marks the test as failed and names the control, but does not stop it: the caller still
        // gets null.
        if (child == nullptr)
            QTest::qFail(qPrintable("no control named " + name), __FILE__, __LINE__);
        return child;
    }

    // Picks `path` in the next file dialog, as a user types it.
    void PickInNextDialog(const QString& path) {
        // Queued like InNextDialog(), for the same reason, with the path copied into the lambda.
        QTimer::singleShot(0, this, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // An absolute path moves the dialog to that folder as well as choosing the name, so it
            // does not matter where the dialog opened.
            dialog->selectFile(path);
            // The button is found by its role, since its caption can differ between dialogs and
            // languages. The button box is a child only of Qt's own dialog, not of a platform's
            // native one.
            auto* box = dialog->findChild<QDialogButtonBox*>();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    // Members are destroyed last to first, so even without cleanup() the window would go before
    // the variables, and the variables before the folder they point into.
    std::unique_ptr<test::TempFolder> folder_;
    std::unique_ptr<test::EnvironmentGuard> guard_;
    std::unique_ptr<window::TBackground> window_;
    // Runs started by windows of the current test, counted in NewWindow().
    int runs_ = 0;
    int manager_ = -1;

private slots:
    // Qt Test calls this before each test function, and before each row of one with data. One
    // object serves all the tests, so the count from the test before must be cleared.
    void init() {
        MakeSession();
        runs_ = 0;
    }

    // Runs after a failed test too, so window_ may be null here, which reset() accepts. The window
    // goes first, as its timers and runs use the session; the variables follow, and the folder
    // goes last, when nothing points into it any more.
    void cleanup() {
        window_.reset();
        close(manager_);
        guard_.reset();
        folder_.reset();
    }

    // No SetPage() here, so there is no state file: nothing can be refreshed, and both buttons are
    // off. A settings file that does not exist counts as the defaults, not as a problem to report.
    void showsThatNothingIsSetYet() {
        ShowWindow();
        QCOMPARE(Find<QLabel>("Thumbnail")->text(), "No background set yet");
        QCOMPARE(Find<QLabel>("PageLabel")->text(), "No background set yet");
        QVERIFY(!Find<QPushButton>("RefreshNow")->isEnabled());
        QVERIFY(!Find<QPushButton>("DailyRefresh")->isEnabled());
        QVERIFY(Find<QCheckBox>("ShowToday")->isChecked());
        QVERIFY(Find<QLabel>("SettingsProblem")->isHidden());
    }

    void showsTheBackgroundAndStopsAndStartsTheDailyRefresh() {
        QVERIFY(SetPage());
        ShowWindow();
        QVERIFY(!Find<QLabel>("Thumbnail")->pixmap().isNull());
        QVERIFY(Find<QLabel>("PageLabel")->text().contains(Path("page.html")));
        QVERIFY(
            Find<QLabel>("StateLabel")->text().contains("on KDE Plasma. The daily refresh runs."));
        // One button does both jobs, and its caption names what the next click will do. The
        // caption therefore tells which state the window has taken from the program's run.
        auto* daily = Find<QPushButton>("DailyRefresh");
        QCOMPARE(daily->text(), "Stop the daily refresh");

        QTest::mouseClick(daily, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daily->text(), "Start the daily refresh", 30000);
        // The caption can change while the run is still ending, and a click on a disabled button
        // is lost; the second click waits for the button to be enabled again.
        QTRY_VERIFY(daily->isEnabled());
        QVERIFY(Find<QLabel>("StateLabel")->text().contains("The daily refresh is stopped."));

        QTest::mouseClick(daily, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daily->text(), "Stop the daily refresh", 30000);
        QVERIFY(test::ReadBytes(folder_->Path() / "calls")
                    .find("enable --now dayvane-wallpaper.timer") != std::string::npos);
    }

    // At the screen's scale, the whole image in the label's device pixels: none of it cut off,
    // and as sharp as the screen can show it.
    void theThumbnailIsTheWholeImageAtTheScreensScale() {
        QVERIFY(SetPage());
        ShowWindow();
        auto* label = Find<QLabel>("Thumbnail");
        const QPixmap shown = label->pixmap();
        QCOMPARE(shown.devicePixelRatio(), window_->devicePixelRatioF());
        // The size in layout units, which is pixels divided by the ratio: 400 by 250 pixels at a
        // ratio of 2 take up 200 by 125 in the label.
        const QSizeF logical = shown.deviceIndependentSize();
        QVERIFY(logical.width() <= label->contentsRect().width());
        QVERIFY(logical.height() <= label->contentsRect().height());

        const QImage image(QString::fromStdString(
            state::ReadState(state::Places::For(platform::Environment::OfThisProcess()).StateFile)
                ->Image));
        // The reference is the saved image scaled smoothly to the very size shown, so pixels can
        // be compared one to one. Both go to RGB32 so that their formats do not differ.
        const QImage expected =
            image.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        const QImage got = shown.toImage().convertToFormat(QImage::Format_RGB32);
        // Compares proportions without dividing. For a 320 by 200 image shown at 300 by 187, 300 *
        // 200 - 187 * 320 is 160, within the allowed 520. One pixel of rounding in the width adds
        // 200 and one in the height adds 320, so the limit is a pixel in each.
        QVERIFY(std::abs(shown.width() * image.height() - shown.height() * image.width()) <=
                image.width() + image.height());
        long difference = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        }
        // The mean difference per pixel, summed over red, green and blue: below 12 is about 4
        // steps of 255 per colour. That leaves room for another way of smoothing, but not for a
        // cropped, shifted or coarsely enlarged image.
        QVERIFY2(difference / (got.width() * got.height()) < 12,
                 qPrintable(QString::number(difference / (got.width() * got.height()))));
    }

    void aSetFromOutsideShowsAtOnce() {
        QVERIFY(SetPage());
        ShowWindow();
        // SetPage() blocks without running this process's event loop, so the open window can react
        // only during the wait below; the second allowed there starts after the program has ended.
        QVERIFY(SetPage("june.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>("PageLabel")->text().contains(Path("june.html")),
                                 1000);
        const state::State state =
            *state::ReadState(state::Places::For(platform::Environment::OfThisProcess()).StateFile);
        // The expected time is built from the state file with the same locale and format, so the
        // check holds in any language and time zone.
        QVERIFY(Find<QLabel>("StateLabel")
                    ->text()
                    .startsWith("Set on " +
                                QLocale().toString(QDateTime::fromSecsSinceEpoch(state.SetAt),
                                                   QLocale::ShortFormat)));
    }

    // Once the user's own background stopped the refresh, a refresh would stop again: the window
    // offers the way back, with the reason.
    void theWayBackAfterTheUsersOwnBackground() {
        QVERIFY(SetPage());
        // Written before the window opens, so that it starts out in this state instead of being
        // led into it.
        const state::State stopped = WithRefresh(state::State::Refresh::UsersChoice);
        const auto places = state::Places::For(platform::Environment::OfThisProcess());
        ShowWindow();
        auto* again = Find<QPushButton>("ShowAgain");
        QVERIFY(again->isVisible());
        QVERIFY(again->width() >= again->sizeHint().width());
        // The other two buttons are disabled, so the keyboard starts on the one action that is
        // open to the user.
        QCOMPARE(QApplication::focusWidget(), again);
        QVERIFY(!Find<QPushButton>("RefreshNow")->isEnabled());
        QVERIFY(!Find<QPushButton>("DailyRefresh")->isEnabled());
        QVERIFY(Find<QLabel>("StateLabel")
                    ->text()
                    .endsWith("Your own picture is on the desktop, so the daily refresh is "
                              "stopped."));

        QTest::mouseClick(again, Qt::LeftButton);

        // The file is read anew at each try. It changes when the program writes it, and the window
        // follows later, which is why the button gets a wait of its own below.
        QTRY_VERIFY_WITH_TIMEOUT(state::ReadState(places.StateFile)->RefreshRuns(), 30000);
        QTRY_VERIFY(again->isHidden());
        // Image is the path of the picture: a different one shows that a new picture was made, not
        // the old one put back.
        QVERIFY(state::ReadState(places.StateFile)->Image != stopped.Image);
        QTRY_VERIFY(Find<QPushButton>("RefreshNow")->isEnabled());
    }

    // A picture the user chooses in GNOME's settings is noticed while the window is open, without
    // waiting for a refresh: the refresh stops for it, and the window shows it as what the desktop
    // shows, the calendar's last words gone.
    void noticesTheUsersOwnPictureWithoutWaitingForARefresh() {
        guard_->Set("XDG_CURRENT_DESKTOP", "GNOME");
        // GSettings then keeps its values in a file under XDG_CONFIG_HOME, so the test changes the
        // scratch session's background and not the one of whoever runs it.
        guard_->Set("GSETTINGS_BACKEND", "keyfile");
        QVERIFY(SetPage());
        WithRefresh(state::State::Refresh::On);
        ShowWindow();
        // Stands for the last words of an earlier run; the end of the test checks that they do not
        // stay beside the user's own picture.
        Find<QLabel>("StatusLine")->setText("Set as the GNOME background: ours.png");
        // One solid colour, so the middle of the thumbnail is red however the picture is scaled.
        QImage mine(40, 30, QImage::Format_RGB32);
        mine.fill(Qt::red);
        QVERIFY(mine.save(Path("mine.png")));
        QProcess gsettings;
        gsettings.start("gsettings", {"set", "org.gnome.desktop.background", "picture-uri",
                                      QUrl::fromLocalFile(Path("mine.png")).toString()});
        QVERIFY(gsettings.waitForFinished() && gsettings.exitCode() == 0);

        const auto places = state::Places::For(platform::Environment::OfThisProcess());
        // Nothing is clicked in the window: the open window has to notice the change by itself and
        // have it recorded in the state file.
        QTRY_COMPARE_WITH_TIMEOUT(state::ReadState(places.StateFile)->DailyRefresh,
                                  state::State::Refresh::UsersChoice, 30000);
        QTRY_VERIFY(Find<QPushButton>("ShowAgain")->isVisible());
        QVERIFY(Find<QLabel>("StateLabel")
                    ->text()
                    .endsWith("Your own picture is on the desktop, so the daily refresh is "
                              "stopped."));
        const QPixmap shown = Find<QLabel>("Thumbnail")->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2),
                 QColor(Qt::red));
        QVERIFY(!Find<QLabel>("StatusLine")->text().startsWith("Set as"));
    }

    void saysWhenChangesReachTheDesktopWithoutAServiceManager() {
        QVERIFY(SetPage());
        // Written by hand, because the socket of this session does answer and a set would not end
        // in this state.
        WithRefresh(state::State::Refresh::NoManager);
        ShowWindow();
        QVERIFY2(Find<QLabel>("StateLabel")
                     ->text()
                     .endsWith("the background is refreshed at each login only, so a new month "
                               "and changes to your calendars reach it at your next login."),
                 qPrintable(Find<QLabel>("StateLabel")->text()));
    }

    // Every warning of a run stays in sight with its last word, until the next run.
    void everyWarningOfARunIsShown() {
        QVERIFY(SetPage());
        ShowWindow();
        PickInNextDialog(Path("missing.ics"));
        // The file has to exist while the dialog is open, or the dialog would not accept it. It is
        // removed after the choice, so the settings name a calendar that the run cannot read.
        test::WriteBytes(folder_->Path() / "missing.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        fs::remove(folder_->Path() / "missing.ics");
        QTest::mouseClick(Find<QPushButton>("RefreshNow"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>("StatusLine")->text().startsWith("Set as the KDE"),
                                 30000);
        auto* warnings = Find<QLabel>("Warnings");
        QVERIFY(warnings->isVisible());
        QVERIFY2(warnings->text().contains("its calendars' events cannot be added"),
                 qPrintable(warnings->text()));
        // a refresh is not a set from the command line
        QVERIFY(!warnings->text().contains("the background stays in the page's own month"));
    }

    void refreshNowSaysEachStepAndShowsTheNewImage() {
        QVERIFY(SetPage());
        ShowWindow();
        const std::string before =
            state::ReadState(state::Places::For(platform::Environment::OfThisProcess()).StateFile)
                ->Image;

        QTest::mouseClick(Find<QPushButton>("RefreshNow"), Qt::LeftButton);

        // Checked with no wait: the click itself must show the progress, before the program has
        // said anything.
        QVERIFY(Find<QWidget>("Progress")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            Find<QLabel>("StatusLine")->text().startsWith("Set as the KDE Plasma background"),
            30000);
        QTRY_VERIFY(Find<QWidget>("Progress")->isHidden());
        QVERIFY(
            state::ReadState(state::Places::For(platform::Environment::OfThisProcess()).StateFile)
                ->Image != before);
    }

    void addedAndUntickedCalendarsAreKept() {
        test::WriteBytes(folder_->Path() / "holidays.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        ShowWindow();
        auto* list = Find<QListWidget>("Calendars");

        PickInNextDialog(Path("holidays.ics"));
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        // No wait is needed: the click returns only after the modal dialog has closed and the
        // choice has been handled.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), "holidays.ics \u2014 " + Path("holidays.ics"));
        QCOMPARE(
            state::ReadBackgroundSettings(platform::Environment::OfThisProcess()).ShownCalendars(),
            QStringList{Path("holidays.ics")});

        // Changing the item in code sends the same signal as a user's tick, so the choice is saved
        // in the same way.
        list->item(0)->setCheckState(Qt::Unchecked);
        Tick("ShowToday");
        QVERIFY(Find<QCheckBox>("ReadableText")->isChecked());
        Tick("ReadableText");
        QVERIFY(Find<QCheckBox>("CoverScreen")->isChecked());
        Tick("CoverScreen");
        QVERIFY(Find<QCheckBox>("MarkDays")->isChecked());
        Tick("MarkDays");
        const state::BackgroundSettings kept =
            state::ReadBackgroundSettings(platform::Environment::OfThisProcess());
        // An unticked calendar stays in Calendars and drops out of ShownCalendars() alone, so the
        // user can tick it again without looking for the file.
        QVERIFY(kept.ShownCalendars().isEmpty());
        QCOMPARE(kept.Calendars.size(), 1);
        QVERIFY(!kept.ShowToday);
        QVERIFY(!kept.ReadableText);
        QVERIFY(!kept.CoverScreen);
        QVERIFY(!kept.Marks);
        // Read back as they were left: a window opened anew shows them so.
        window_.reset();
        ShowWindow();
        QVERIFY(!Find<QCheckBox>("MarkDays")->isChecked());
        QVERIFY(!Find<QCheckBox>("CoverScreen")->isChecked());
    }

    void findsTheDesktopCalendarUnticked() {
        const fs::path local = folder_->Path() / "data" / "evolution" / "calendar" / "system";
        // Made before the window opens, under the scratch XDG_DATA_HOME, where the window looks
        // for the desktop's own calendar. It is listed unticked, so its events reach the picture
        // only if the user asks for them.
        fs::create_directories(local);
        test::WriteBytes(local / "calendar.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        ShowWindow();
        auto* list = Find<QListWidget>("Calendars");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(0)->text(),
                 "calendar.ics \u2014 the desktop calendar (" +
                     QString::fromStdString((local / "calendar.ics").string()) + ")");
    }

    void aCalendarIsRemovedByItsButtonOrTheDeleteKey() {
        for (const char* name : {"a.ics", "b.ics"})
            test::WriteBytes(folder_->Path() / name, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        ShowWindow();
        auto* list = Find<QListWidget>("Calendars");
        auto* remove = Find<QPushButton>("RemoveCalendar");
        QVERIFY(!remove->isEnabled());
        for (const char* name : {"a.ics", "b.ics"}) {
            PickInNextDialog(Path(name));
            QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        }
        QCOMPARE(list->count(), 2);

        list->setCurrentRow(0);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        QCOMPARE(
            state::ReadBackgroundSettings(platform::Environment::OfThisProcess()).ShownCalendars(),
            QStringList{Path("b.ics")});

        list->setFocus();
        // The row is chosen again because the removal above changed the list, and Delete acts on
        // the current row.
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), 0);
        QVERIFY(state::ReadBackgroundSettings(platform::Environment::OfThisProcess())
                    .Calendars.isEmpty());
        QVERIFY(!remove->isEnabled());
    }

    // A burst of changes reaches the desktop by itself, in one refresh once the changes pause.
    void aBurstOfTicksMakesOneRefresh() {
        test::WriteBytes(folder_->Path() / "a.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        QVERIFY(SetPage());
        ShowWindow();
        PickInNextDialog(Path("a.ics"));
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        auto* item = Find<QListWidget>("Calendars")->item(0);
        // Ten ticks after the adding make eleven changes. Being even in number, they leave the
        // calendar ticked as it began.
        for (int tick = 0; tick < 10; ++tick)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(runs_, 0);
        QTRY_COMPARE_WITH_TIMEOUT(runs_, 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QPushButton>("RefreshNow")->isEnabled(), 30000);
        // Waits on after the first run has ended, since a late second refresh would show only
        // here.
        QTest::qWait(2000);
        QCOMPARE(runs_, 1);
    }

    // Two windows at once keep each other's changes, and show them.
    void twoWindowsKeepEachOthersChanges() {
        for (const char* name : {"a.ics", "b.ics"})
            test::WriteBytes(folder_->Path() / name, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        ShowWindow();
        const std::unique_ptr<window::TBackground> other = NewWindow();
        PickInNextDialog(Path("a.ics"));
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        // Each window shows the other's change within a second.
        QTRY_COMPARE_WITH_TIMEOUT(other->findChild<QListWidget*>("Calendars")->count(), 1, 1000);
        // Tick() finds its box in window_ alone, so the other window's box is clicked directly.
        other->findChild<QCheckBox*>("ShowToday")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Find<QCheckBox>("ShowToday")->isChecked(), 1000);
        PickInNextDialog(Path("b.ics"));
        QTest::mouseClick(other->findChild<QPushButton*>("AddFile"), Qt::LeftButton);

        // The second window adds b.ics to the list as it stands on disk. Had it saved its own
        // older copy, a.ics or the unticked ShowToday could be lost.
        QCOMPARE(
            state::ReadBackgroundSettings(platform::Environment::OfThisProcess()).ShownCalendars(),
            (QStringList{Path("a.ics"), Path("b.ics")}));
        QCOMPARE(other->findChild<QListWidget*>("Calendars")->count(), 2);
    }

    // The folder picker lists folders alone; each picker opens in the home folder, then where
    // the last one was left.
    void thePickersOpenAtHomeThenWhereTheLastOneWasLeft() {
        fs::create_directories(folder_->Path() / "calendars" / "work");
        ShowWindow();
        QString opened;
        bool foldersOnly = false;
        InNextDialog([&](QFileDialog* dialog) {
            opened = dialog->directory().absolutePath();
            foldersOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            dialog->selectFile(Path("calendars/work"));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(Find<QPushButton>("AddFolder"), Qt::LeftButton);
        QCOMPARE(opened, Path("home"));
        QVERIFY(foldersOnly);

        InNextDialog([&](QFileDialog* dialog) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        });
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);
        // Choosing "calendars/work" leaves the dialog in "calendars", the folder that holds the
        // choice, and the file picker starts there although the last one picked folders.
        QCOMPARE(opened, Path("calendars"));
    }

    void aBrokenSettingsFileIsSaidAndReplacedOnlyWhenTheUserSaves() {
        fs::create_directories(folder_->Path() / "config" / "dayvane");
        test::WriteBytes(folder_->Path() / "config" / "dayvane" / "background.conf",
                         "[General\n\x01\x02");
        ShowWindow();
        auto* problem = Find<QLabel>("SettingsProblem");
        QVERIFY(problem->isVisible());
        QVERIFY(problem->text().contains("cannot be read"));
        // Opening the window reports the problem but leaves the file as it was, byte for byte; the
        // first change by the user is what replaces it.
        QCOMPARE(test::ReadBytes(folder_->Path() / "config" / "dayvane" / "background.conf"),
                 "[General\n\x01\x02");

        Tick("ShowToday");

        QVERIFY(problem->isHidden());
        try {
            state::ReadBackgroundSettings(platform::Environment::OfThisProcess());
        } catch (const state::BrokenSettings& broken) {
            QFAIL(broken.what());
        }
    }

    // The settings hold what a run reads: the 1,001st calendar is refused with a sentence, and
    // the thousand are kept and read as they were.
    void theThousandAndFirstCalendarIsRefused() {
        state::BackgroundSettings thousand;
        // Fills the list exactly to the limit, with the first calendar shown and the others not,
        // so the comparison at the end would also notice a changed tick. None of these files
        // exists, and they are listed all the same.
        for (int n = 1; n <= state::MaxCalendars; ++n)
            thousand.Calendars.push_back({Path("c" + std::to_string(n) + ".ics"), n == 1});
        state::SaveBackgroundSettings(platform::Environment::OfThisProcess(), thousand);
        test::WriteBytes(folder_->Path() / "one-more.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        ShowWindow();
        QCOMPARE(Find<QListWidget>("Calendars")->count(), state::MaxCalendars);

        PickInNextDialog(Path("one-more.ics"));
        QTest::mouseClick(Find<QPushButton>("AddFile"), Qt::LeftButton);

        QCOMPARE(Find<QLabel>("StatusLine")->text(),
                 "A list holds at most 1000 calendars: " + Path("one-more.ics") +
                     " is not added; remove one first");
        QCOMPARE(Find<QListWidget>("Calendars")->count(), state::MaxCalendars);
        QCOMPARE(state::ReadBackgroundSettings(platform::Environment::OfThisProcess()), thousand);
    }

    // A list that cannot be read (longer than any run reads, or cut off) is the user's all the
    // same: a change keeps it aside whole, and says where, before the new choices are saved.
    void aListThatCannotBeReadIsNeverSavedOver() {
        const fs::path file = folder_->Path() / "config" / "dayvane" / "background.conf";
        fs::create_directories(file.parent_path());
        std::string longList = "[Calendars]\n";
        // The form in which QSettings writes a list: numbered entries from 1, then their count.
        // Here there is one entry more than the limit, with a count that matches, so length is the
        // only thing wrong.
        for (int n = 1; n <= state::MaxCalendars + 1; ++n)
            longList += std::to_string(n) + "\\Path=/c" + std::to_string(n) + ".ics\n";
        longList += "size=" + std::to_string(state::MaxCalendars + 1) + "\n";
        // Two entries with no count after them, and the second without its Shown value, as if the
        // writing had stopped half way.
        const std::string cutOff = "[General]\nShowToday=true\n[Calendars]\n1\\Path=/a.ics\n"
                                   "1\\Shown=true\n2\\Path=/b.ics\n";
        int round = 0;
        for (const auto& [list, why] : {std::pair{longList, "it lists more than 1000 calendars"},
                                        std::pair{cutOff, "its list of calendars is cut off"}}) {
            ++round;
            test::WriteBytes(file, list);
            ShowWindow();
            auto* problem = Find<QLabel>("SettingsProblem");
            QVERIFY(problem->isVisible());
            QVERIFY2(problem->text().contains(why), qPrintable(problem->text()));

            Tick("ReadableText");

            // The first file is kept as "background.conf.unread". That one is still there in the
            // second round, so the next becomes "background.conf.unread-2" and neither is
            // overwritten.
            const fs::path aside =
                file.string() + ".unread" + (round == 1 ? "" : "-" + std::to_string(round));
            QCOMPARE(test::ReadBytes(aside), list);
            QCOMPARE(Find<QLabel>("StatusLine")->text(),
                     "The settings file that could not be read is kept as " +
                         QString::fromStdString(aside.string()) + "; your choices are saved anew");
            QVERIFY(!state::ReadBackgroundSettings(platform::Environment::OfThisProcess())
                         .ReadableText);
            // Closed before the next round writes its file, so that the next window meets that
            // file as it opens.
            window_.reset();
        }
    }

    // KDE Plasma without the QML module that shows a web page: the box cannot be ticked, and
    // one sentence names the package that would let it.
    void theLivePageIsOfferedWhereTheSessionAllowsIt_data() {
        QTest::addColumn<bool>("engine");
        QTest::newRow("without Qt 5's QML WebEngine") << false;
        QTest::newRow("with it") << true;
    }

    void theLivePageIsOfferedWhereTheSessionAllowsIt() {
        QFETCH(bool, engine);
        std::error_code ignored;
        // The row without the module proves nothing on a computer that has it installed, so it is
        // skipped there.
        if (!engine &&
            fs::exists("/usr/lib/" DAYVANE_LIBRARY_ARCHITECTURE "/qt5/qml/QtWebEngine/qmldir",
                       ignored))
            QSKIP("this computer has qml-module-qtwebengine");
        if (engine) {
            // A QML module is a folder with a qmldir file on the import path, so this small file
            // is enough for the module to be found; no page is loaded from it.
            fs::create_directories(folder_->Path() / "qml" / "QtWebEngine");
            test::WriteBytes(folder_->Path() / "qml" / "QtWebEngine" / "qmldir",
                             "module QtWebEngine\n");
        }
        // Must be set before the window opens, because the window looks for the module once, at
        // that time.
        guard_->Set("QML2_IMPORT_PATH", folder_->File("qml"));
        ShowWindow();
        auto* live = Find<QCheckBox>("LiveDesktop");
        auto* why = Find<QLabel>("LiveWhyNot");
        QCOMPARE(live->isEnabled(), engine);
        QVERIFY(!live->isChecked());
        QCOMPARE(why->isVisible(), !engine);
        if (!engine)
            QCOMPARE(why->text(), "KDE Plasma can show the page live once the package "
                                  "qml-module-qtwebengine is installed; until then it stays a "
                                  "picture.");
    }

    // Ticked, the program turns it on (Plasma's wallpaper of ours installed, the choice kept);
    // unticked, off; the box follows what the program kept.
    void theLivePageIsTurnedOnAndOffThroughTheProgram() {
        fs::create_directories(folder_->Path() / "qml" / "QtWebEngine");
        test::WriteBytes(folder_->Path() / "qml" / "QtWebEngine" / "qmldir",
                         "module QtWebEngine\n");
        guard_->Set("QML2_IMPORT_PATH", folder_->File("qml"));
        QVERIFY(SetPage());
        ShowWindow();
        const platform::Environment environment = platform::Environment::OfThisProcess();
        auto* live = Find<QCheckBox>("LiveDesktop");

        Tick("LiveDesktop");
        QVERIFY(!live->isEnabled()); // while the program runs
        // The box is enabled again once the run has ended, so the checks below see what the
        // program finally kept.
        QTRY_VERIFY_WITH_TIMEOUT(live->isEnabled(), 60000);
        QVERIFY(live->isChecked());
        QVERIFY(state::ReadBackgroundSettings(environment).Live);
        QVERIFY(fs::exists(folder_->Path() / "data" / "plasma" / "wallpapers" /
                           "com.tamrik.Dayvane.Live" / "contents" / "ui" / "main.qml"));
        QVERIFY(Find<QLabel>("StatusLine")->text().startsWith("Set as the KDE Plasma background"));

        Tick("LiveDesktop");
        QTRY_VERIFY_WITH_TIMEOUT(live->isEnabled(), 60000);
        QVERIFY(!live->isChecked());
        QVERIFY(!state::ReadBackgroundSettings(environment).Live);
        QCOMPARE(Find<QLabel>("StatusLine")->text(), "The page is a picture on the desktop again");
    }

    void keyboardReachesEveryControlInOrder() {
        QVERIFY(SetPage());
        ShowWindow();
        QCOMPARE(QApplication::focusWidget()->objectName(), "RefreshNow");
        // RemoveCalendar is missing from this order because Tab skips disabled controls, and with
        // no calendar listed there is nothing to remove.
        for (const char* next : {"DailyRefresh", "Calendars", "AddFile", "AddFolder", "ShowToday",
                                 "ReadableText", "CoverScreen", "MarkDays"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
    }

    // Whatever the scale: every caption shown whole, the window on the screen.
    void textsFit() {
        QVERIFY(SetPage());
        ShowWindow();
        for (QPushButton* button : window_->findChildren<QPushButton*>()) {
            // Hidden buttons are skipped, since a layout gives them no size to check.
            if (button->isVisible())
                QVERIFY2(button->width() >= button->sizeHint().width(),
                         qPrintable(button->objectName()));
        }
        for (const char* name :
             {"ShowToday", "ReadableText", "CoverScreen", "MarkDays", "LiveDesktop"}) {
            auto* box = Find<QCheckBox>(name);
            QVERIFY2(box->width() >= box->sizeHint().width(), name);
        }
        // A sentence that wraps gets every line it needs.
        for (QLabel* label : window_->findChildren<QLabel*>()) {
            if (label->isVisible() && label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(label->objectName() + ": " + label->text()));
        }
        // The available area leaves out panels and task bars, and the frame geometry includes the
        // title bar, so the whole window must fit in the space that is really free.
        const QRect screen = window_->screen()->availableGeometry();
        QVERIFY(window_->frameGeometry().width() <= screen.width());
        QVERIFY(window_->frameGeometry().height() <= screen.height());
    }
};

// Widgets need a QApplication, so it is made first and outlives the test object. The exit code is
// the one from qExec(), which is zero when no test failed.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    BackgroundWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "background_window_test.moc"
