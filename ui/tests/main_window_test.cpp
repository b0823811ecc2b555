/*
 * Drives the main window with simulated mouse, keys and menu commands and checks what a user would
 * see: visible groups, hints, alerts, the progress bar and the generated page. Controls are found
 * by object name in the window the fixture provides, and pages are written to the fixture's
 * folder. A modal box holds up the call that opens it, so its answer is arranged before the
 * action, and what it showed is copied into locals that are compared afterwards. Most generating
 * cases therefore run in one order: fill in the form, arrange the answer, trigger, compare.
 */
#include "calendar/generate_command.h"
#include "testing/environment_guard.h"
#include "ui/about_box.h"
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"
#include "ui/tests/window_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dayvane;
using dayvane::test::AlertSeen;
using dayvane::test::FixedDates;
using dayvane::test::ReadBytes;

namespace {

// Expected for two controls of the Destination page and for the bare area of the tab control.
const QString MainPageHint = "Enter the filename for the HTML file ~~";
// The order matters: VisibleGroups reports names in this order, and the expected lists are
// compared element by element.
const QStringList Groups = {"Destg",    "Bkimage",    "Month", "Year",     "Debug",
                            "Position", "Revolution", "Color", "Reference"};

} // namespace

// initTestCase compiles the locales once into locales_, and the date-order test then points the C
// library at that folder. The folder is deleted along with the test object.
class MainWindowTest : public test::WindowFixture {
    Q_OBJECT

private:
    // isVisibleTo asks whether a group would show along with the window, so a group counts as
    // hidden when it or a parent inside the window is hidden, whatever the state of the window
    // itself.
    QStringList VisibleGroups() const {
        QStringList visible;
        for (const QString& name : Groups)
            if (Find<QWidget>(name)->isVisibleTo(window_.get()))
                visible << name;
        return visible;
    }

    QString StatusText() const { return Find<QStatusBar>("StatusBar")->currentMessage(); }

    // Without a point the pointer goes to the centre. QPoint(0, 0) is null too, so the top left
    // corner cannot be asked for.
    void Hover(QWidget* widget, QPoint at = {}) {
        QTest::mouseMove(widget, at.isNull() ? widget->rect().center() : at);
        QCoreApplication::processEvents();
    }

    // Locales compiled for the tests, so that none depends on what this machine has.
    QTemporaryDir locales_;

private slots:
    void initTestCase() {
        QVERIFY(locales_.isValid());
        // The first source is a definition installed with the system, found by name; the second is
        // a file of the test data. The second name of each pair is what LC_ALL is given later.
        const std::pair<QString, QString> sources[] = {
            {"en_GB", "en_GB.UTF-8"}, {DAYVANE_TEST_DATA "/year-first.locale", "xx_YF.UTF-8"}};
        for (const auto& [source, name] : sources) {
            QProcess localedef;
            localedef.start("localedef", {"-i", source, "-f", "UTF-8", locales_.filePath(name)});
            // waitForFinished is also false when localedef could not be started, so a machine
            // without it fails here and not in a later case.
            QVERIFY2(localedef.waitForFinished() && localedef.exitCode() == 0,
                     qPrintable(localedef.readAllStandardError()));
        }
    }

    // The numbers are item indexes of the Debug group: 0 is year first, 1 month first, 2 day
    // first.
    void startsOnTheComputersDateOrderSoThatAFirstGenerateWorks_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("order");
        QTest::newRow("C.UTF-8, month first") << "C.UTF-8" << 1;
        QTest::newRow("en_GB.UTF-8, day first") << "en_GB.UTF-8" << 2;
        QTest::newRow("year first") << "xx_YF.UTF-8" << 0;
    }

    void startsOnTheComputersDateOrderSoThatAFirstGenerateWorks() {
        QFETCH(QString, locale);
        QFETCH(int, order);
        // The variables have to be set before the window and its date reader are made. LC_ALL is
        // used because it overrides LANG and the separate LC_ variables.
        test::EnvironmentGuard guard;
        guard.Set("LOCPATH", locales_.path().toStdString());
        guard.Set("LC_ALL", locale.toStdString());
        ShowWindow({}, [] {
            return platform::DateReader{platform::ShortDateSettings::FromUserLocale(), 2026};
        });
        QCOMPARE(Find<ui::RadioGroup>("Debug")->itemIndex(), order);

        Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
        SelectPage(1);
        QTest::keyClicks(Find<QLineEdit>("YearR"), "2026");
        // The Debug group is left as it started, so finishing shows that the preselected order
        // suits the dates the reader supplies. An order that does not suit them stops the run, as
        // in the "date rejected" case further down.
        const AlertSeen seen = GenerateAndReadAlert([this] { ClickGenerate(); });
        QCOMPARE(seen.First, "Generation Finish !");
    }

    void startsOnTheDestinationPageWithItsStartingValues() {
        QCOMPARE(window_->windowTitle(), "Tamrik Dayvane Generator ver 1.05");
        // Measured on the central widget, so the menu bar and status bar come on top of the 640 by
        // 480.
        QCOMPARE(window_->centralWidget()->size(), QSize(640, 480));
        // Equal minimum and maximum sizes are what keeps the window from being resized.
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(VisibleGroups(), (QStringList{"Destg", "Bkimage"}));
        QCOMPARE(Find<ui::RadioGroup>("Month")->itemIndex(), 0);
        QCOMPARE(Find<ui::RadioGroup>("Position")->itemIndex(), 0);
        QCOMPARE(Find<ui::RadioGroup>("Revolution")->itemIndex(), 2);
        QCOMPARE(Find<ui::RadioGroup>("Debug")->itemIndex(), 0);
        QCOMPARE(Find<QLineEdit>("scolor")->text(), "ff0000");
        QCOMPARE(Find<QLineEdit>("dcolor")->text(), "00ff00");
        QCOMPARE(Find<QLineEdit>("mcolor")->text(), "0000ff");
        QCOMPARE(Find<QLabel>("FontN")->text(), "Comic Sans MS");
        QVERIFY(!Find<QCheckBox>("setwall")->isChecked());
        QCOMPARE(Find<QProgressBar>("ProgressBar")->value(), 0);
        QCOMPARE(Find<QProgressBar>("ProgressBar")->maximum(), 55);
        // A doubled ampersand is Qt's way to write a literal one; a single one would mark a
        // shortcut letter. The box reads "Color & Font".
        QCOMPARE(Find<QGroupBox>("Color")->title(), "Color && Font");
        QVERIFY(alert_->isHidden());
    }

    // All 4 x 4 = 16 moves, among them selecting the page that is already shown, so what is
    // visible must depend on the target page alone.
    void showsExactlyTheSelectedPagesGroups_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to)
                QTest::addRow("%d to %d", from, to) << from << to;
    }

    void showsExactlyTheSelectedPagesGroups() {
        QFETCH(int, from);
        QFETCH(int, to);
        // Indexed by page number, with names in the order of Groups.
        const QList<QStringList> pages = {{"Destg", "Bkimage"},
                                          {"Month", "Year", "Debug"},
                                          {"Position", "Revolution", "Color"},
                                          {"Reference"}};
        // Entered before the moves and read after them: leaving a page may hide its fields but
        // must not clear them.
        Find<QLineEdit>("YearR")->setText("1999");
        SelectPage(from);
        SelectPage(to);
        QCOMPARE(VisibleGroups(), pages[to]);
        QVERIFY(Find<QPushButton>("Genarate")->isVisible());
        QCOMPARE(Find<QLineEdit>("YearR")->text(), "1999");
    }

    void statusBarShowsTheHintUnderThePointer_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("DestinPath") << 0 << "DestinPath" << MainPageHint;
        QTest::newRow("Browse") << 0 << "Browse" << MainPageHint;
        QTest::newRow("bkimagep") << 0 << "bkimagep"
                                  << "Select your backgoround image~~";
        QTest::newRow("Genarate") << 2 << "Genarate"
                                  << "Click here to Start Genarate !";
        QTest::newRow("setwall") << 1 << "setwall"
                                 << "Not Available~~";
        // These two have no hint of their own, so the expected text is empty and the previous hint
        // has to be cleared.
        QTest::newRow("ProgressBar") << 0 << "ProgressBar"
                                     << "";
        QTest::newRow("StatusBar") << 0 << "StatusBar"
                                   << "";
        QTest::newRow("Revolution") << 2 << "Revolution"
                                    << "Select the revolution";
        QTest::newRow("YearR") << 1 << "YearR"
                               << "Enter the year You want to generate~~";
        QTest::newRow("AMessageb")
            << 3 << "AMessageb"
            << R"(Enter date and relate message and Press "Add Message" Once~~)";
        QTest::newRow("scolorb") << 2 << "scolorb"
                                 << "Select and change the color and font~~";
    }

    void statusBarShowsTheHintUnderThePointer() {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(QString, hint);
        SelectPage(page);
        // Start from a control whose hint differs from every expected one.
        Hover(Find<QWidget>("Genarate"));
        // Passing over two controls gives both of their own rows a change to see: the Genarate row
        // comes back from setwall, and the setwall row arrives from Genarate.
        Hover(Find<QWidget>("setwall"));
        Hover(Find<QWidget>(control));
        QTRY_COMPARE(StatusText(), hint);
    }

    void emptyPartOfTheTabControlShowsItsHint() {
        SelectPage(1);
        Hover(Find<QWidget>("Genarate"));
        // A point given in the tab control's own coordinates, away from the groups of page 1. The
        // pointer comes from Genarate, so the status bar has another text to replace.
        Hover(Find<QWidget>("MainPage"), QPoint(600, 300));
        QTRY_COMPARE(StatusText(), MainPageHint);
    }

    void openingAMenuEmptiesTheStatusBar() {
        Hover(Find<QWidget>("Genarate"));
        // Waits for a text to be there first; otherwise the check for an empty bar could pass
        // without the menu having done anything.
        QTRY_COMPARE(StatusText(), "Click here to Start Genarate !");
        // popup returns at once, unlike exec, so the test can look at the status bar while the
        // menu is open.
        Find<QMenu>("MFile")->popup(window_->mapToGlobal(QPoint(0, 0)));
        QTRY_COMPARE(StatusText(), "");
        Find<QMenu>("MFile")->close();
    }

    void generatesTheSamePageByEveryRoute_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("button") << "button";
        QTest::newRow("menu") << "menu";
        QTest::newRow("Ctrl+G from the Message page") << "ctrl+g";
    }

    void generatesTheSamePageByEveryRoute() {
        QFETCH(QString, route);
        FillInFebruary2015();
        // The same page is selected for each route, since the shortcut is sent to the memo on it:
        // Ctrl+G must work while a text field receives the keys.
        SelectPage(3);
        const std::function<void()> trigger = [&] {
            if (route == "button")
                ClickGenerate();
            else if (route == "menu")
                Find<QAction>("MNew")->trigger();
            else
                QTest::keyClick(Find<QWidget>("Dmessage"), Qt::Key_G, Qt::ControlModifier);
        };
        const AlertSeen seen = GenerateAndReadAlert(trigger);

        QCOMPARE(seen.First, "Generation Finish !");
        QCOMPARE(seen.Second, "");
        QCOMPARE(Find<QProgressBar>("ProgressBar")->value(), 55);

        // The expected page comes from calling the generator directly, without the window.
        // Settings not assigned here keep their defaults, so the byte comparison also fails if one
        // of those defaults stops matching what the window passes.
        calendar::CalendarSettings settings;
        settings.DestinationText = folder_->File("expected.html");
        settings.YearText = "2015";
        settings.MonthIndex = calendar::Month::February;
        settings.BackgroundImage = R"(C:\pic\sky.jpg)";
        // A range of its own, so this second run leaves the window's progress bar alone.
        calendar::ProgressRange bar;
        calendar::Generate(settings, {}, {bar, [](const auto&, const auto&) {}, FixedDates()});
        QCOMPARE(ReadBytes(Page()), ReadBytes(settings.DestinationText));
    }

    void reportsMissingInputAndThenFinishesCleanly_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("report");
        // When both are missing, one alert names them together, and with a shorter wording than
        // the destination gets alone.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "Filename and Year";
        QTest::newRow("no year") << "page.html"
                                 << ""
                                 << "Year";
        QTest::newRow("no destination") << ""
                                        << "2000"
                                        << "Destination filename";
    }

    void reportsMissingInputAndThenFinishesCleanly() {
        QFETCH(QString, destination);
        QFETCH(QString, year);
        QFETCH(QString, report);
        Find<QLineEdit>("DestinPath")->setText(destination);
        Find<QLineEdit>("YearR")->setText(year);

        AlertSeen seen;
        // Closes the alert by its window instead of its button; the next run must work after that
        // too.
        AnswerNextModal([&](QWidget* modal) {
            auto* alert = qobject_cast<ui::TAlert*>(modal);
            seen = {alert->Line(0), alert->Line(1)};
            alert->close(); // the title bar's close button
        });
        Find<QAction>("MNew")->trigger();
        QCOMPARE(seen.First, report);
        QCOMPARE(seen.Second, "Missed!");
        QCOMPARE(Find<QProgressBar>("ProgressBar")->value(), 0);
        // An empty listing shows that the run stopped before it created a file.
        QCOMPARE(folder_->Listing(), "");

        FillInFebruary2015();
        seen = GenerateAndReadAlert([&] { Find<QAction>("MNew")->trigger(); });
        QCOMPARE(seen.First, "Generation Finish !");
        // The second line must be empty again and not still read "Missed!" from the alert before.
        QCOMPARE(seen.Second, "");
    }

    // The page outgrows what a reader takes of it before it goes away: the write fails, the
    // window and the run's messages live on.
    void pipeWhoseReaderGoesAwayEndsInTheErrorBoxAndKeepsTheMessages() {
        // Three messages of 500 characters help the page outgrow the 1024 bytes the reader takes
        // plus the 4096 the pipe can hold, 5120 in all. A page that fitted could be written whole
        // without an error.
        const QString message(500, 'm');
        for (const char* day : {"3", "14", "27"}) {
            SelectPage(3);
            Find<QPlainTextEdit>("Dmessage")->setPlainText(message);
            QTest::keyClicks(Find<QLineEdit>("MDate"), day);
            QTest::mouseClick(Find<QPushButton>("AMessageb"), Qt::LeftButton);
        }
        // By default, writing to a pipe without a reader ends the process through SIGPIPE. The
        // write returns an error, EPIPE, when that signal is not fatal; EPIPE is 32 on Linux, the
        // number expected in the box.
        const test::ProgramBrokenPipeHandling asTheProgramHandlesIt;
        QCOMPARE(mkfifo(Page().c_str(), 0600), 0);
        // The reading end comes first: a non-blocking open for writing fails while a pipe has no
        // reader, whereas one for reading succeeds without a writer.
        const int reader = open(Page().c_str(), O_RDONLY | O_NONBLOCK);
        // A writer of the test's own, so that the reader waits for the page's first bytes.
        const int heldOpen = open(Page().c_str(), O_WRONLY | O_NONBLOCK);
        QVERIFY(reader >= 0 && heldOpen >= 0);
        // A Linux pipe normally holds 64 KiB, which could take in the whole page and let the write
        // succeed.
        QVERIFY(fcntl(reader, F_SETPIPE_SZ, 4096) > 0);
        // Clears O_NONBLOCK, so that a read on the still empty pipe waits instead of failing at
        // once.
        QCOMPARE(fcntl(reader, F_SETFL, O_RDONLY), 0);
        // Needs a thread of its own, because Generate runs on this one and waits in its write once
        // the pipe is full.
        std::thread readOneKilobyte([reader] {
            char taken[1024];
            // A read may return fewer bytes than asked for, so it is repeated until 1024 have
            // arrived, the pipe ends or an error occurs.
            for (std::size_t got = 0; got < sizeof taken;) {
                const ssize_t n = read(reader, taken + got, sizeof taken - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            // With the last reading end closed, the write in progress or the next one fails.
            close(reader);
        });
        FillInFebruary2015();
        QString shown;
        AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            shown = box->text();
            box->accept();
        });

        ClickGenerate();
        readOneKilobyte.join();
        close(heldOpen);

        QCOMPARE(shown, "I/O error 32.");
        QVERIFY(window_->isVisible());
        // Removes the pipe so that the second run creates an ordinary file under the same path;
        // opening the pipe again would wait for a reader.
        QCOMPARE(unlink(Page().c_str()), 0);
        // Nothing is entered again: the form and the three messages must have survived the failed
        // run.
        QCOMPARE(GenerateAndReadAlert([this] { ClickGenerate(); }).First, "Generation Finish !");
        const std::string page = ReadBytes(Page());
        for (const char* day : {"3", "14", "27"}) {
            // The memo's rows, each ended by a break, make up the whole message.
            const std::string start = "<div ID=\"s" + std::string(day) +
                                      "\" class=\"box\" style=\"display:none\"><CENTER>";
            const std::size_t from = page.find(start);
            QVERIFY2(from != std::string::npos, day);
            // Searched from the panel's start, so that the end found is this day's and not an
            // earlier one.
            const std::size_t to = page.find("</CENTER>", from);
            QString panel =
                QString::fromStdString(page.substr(from + start.size(), to - from - start.size()));
            QCOMPARE(panel.remove("<BR>"), message);
        }
    }

    void yearThatIsNotAWholeNumberEndsInTheErrorBox() {
        Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
        // The second character is a capital letter O, not a zero, so the text looks like a year
        // but is no number.
        Find<QLineEdit>("YearR")->setText("2O00");
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        ClickGenerate();
        // Spelled differently from the window's title, "Generator"; the two texts are checked
        // separately.
        QCOMPARE(caption, "Tamrik Dayvane Genarator");
        QCOMPARE(text, "'2O00' is not a valid integer value.");
        QCOMPARE(icon, QMessageBox::Critical);
        // The year is refused before the bar moves and before a file is created.
        QCOMPARE(Find<QProgressBar>("ProgressBar")->value(), 0);
        QCOMPARE(folder_->Listing(), "");
        QVERIFY(window_->isVisible());
    }

    // The last column is the bar's position while the box is open: the full 55 after a finished
    // run, less where the run stopped on the way.
    void boxesFindTheBarWhereGenerateLeftIt_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("dateOrder");
        QTest::addColumn<int>("position");
        QTest::newRow("finished") << "calendar.html" << 0 << 55;
        QTest::newRow("folder missing") << "missing/calendar.html" << 0 << 5;
        QTest::newRow("date rejected") << "calendar.html" << 1 << 37;
    }

    void boxesFindTheBarWhereGenerateLeftIt() {
        QFETCH(QString, destination);
        QFETCH(int, dateOrder);
        QFETCH(int, position);
        Find<QLineEdit>("DestinPath")
            ->setText(QString::fromStdString(folder_->File(destination.toStdString())));
        Find<QLineEdit>("YearR")->setText("2015");
        // The fixture's dates do not suit order 1, which gives the rejected case; the other rows
        // use order 0.
        Find<ui::RadioGroup>("Debug")->setItemIndex(dateOrder);
        // Outside the bar's range, so the comparison fails if no box appears.
        int seen = -1;
        AnswerNextModal([&](QWidget* modal) {
            // Read while the box is still open, since the bar may change once the box is closed.
            seen = Find<QProgressBar>("ProgressBar")->value();
            modal->close();
        });
        ClickGenerate();
        QCOMPARE(seen, position);
    }

    void menuBarAndItsMenusShareOneFont() {
        auto* bar = window_->menuBar();
        auto* file = Find<QMenu>("MFile");
        QVERIFY(file != nullptr);
        QCOMPARE(bar->font(), file->font());
    }

    void sizeGripChangesNothing() {
        const QSize before = window_->size();
        auto* grip = Find<QStatusBar>("StatusBar")->findChild<QSizeGrip*>();
        QVERIFY(grip != nullptr && grip->isVisible());
        const QPoint start = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        // Dragging outwards by 60 and 40 pixels would enlarge a resizable window; here the size
        // and its limits must stay as they were.
        QTest::mouseMove(grip, start + QPoint(60, 40));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(60, 40));
        QCOMPARE(window_->size(), before);
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
    }

    void eachAboutCommandBuildsANewCentredBox() {
        Find<QAction>("MAboutCal")->trigger();
        // A QPointer turns null if the box is deleted, so the later checks on the first box do not
        // go through a dangling pointer.
        QPointer<ui::TAboutBox> first = window_->AboutBox();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), " About Tamrik Products....");
        QCOMPARE(first->findChild<QLabel*>("Label5")->text(), "Version 1.05");
        QTest::mouseClick(first->findChild<QPushButton*>("AboutOK"), Qt::LeftButton);
        QVERIFY(first->isHidden());

        Find<QAction>("MAboutCal")->trigger();
        ui::TAboutBox* second = window_->AboutBox();
        QVERIFY(second != first);
        QVERIFY(second->isVisible());
        // The first box must still exist, hidden, after the second has been built.
        QVERIFY(first->isHidden());
        const QPoint screenCentre = second->screen()->availableGeometry().center();
        // The horizontal and vertical offsets may add up to 4 pixels, which leaves room for
        // rounding.
        QVERIFY((second->geometry().center() - screenCentre).manhattanLength() <= 4);
        // The box is not modal: the command has returned and the main window stays usable while it
        // is open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void exitAndCtrlF4CloseTheWindow_data() {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("File > Exit") << false;
        QTest::newRow("Ctrl+F4") << true;
    }

    void exitAndCtrlF4CloseTheWindow() {
        QFETCH(bool, byShortcut);
        if (byShortcut)
            QTest::keyClick(window_.get(), Qt::Key_F4, Qt::ControlModifier);
        else
            Find<QAction>("MExit")->trigger();
        // Retries, because the window may close only when later events are handled.
        QTRY_VERIFY(!window_->isVisible());
    }
};

int main(int argc, char** argv) {
    return test::RunWindowTests<MainWindowTest>(argc, argv);
}

#include "main_window_test.moc"
