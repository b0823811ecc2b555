// The wallpaper box: once a page is written and its alert dismissed, a ticked box hands the
// page to dayvane-wallpaper, whose steps show in the status bar and whose failure in the error
// box.
#include "testing/environment_guard.h"
#include "ui/tests/window_fixture.h"
#include "wallpaper/client/runner.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace dayvane;
using dayvane::test::ReadBytes;
using dayvane::test::WriteScript;

namespace {

const QString GnomeHint = "Sets the GNOME background~~";
const QString Done = "Set as the GNOME background: /home/ann/.local/share/dayvane/"
                     "wallpaper-1797494408118-0.png (the page is not for the current month)";

} // namespace

class WallpaperBoxTest : public test::WindowFixture {
    Q_OBJECT

private:
    // A stand-in for dayvane-wallpaper that notes its arguments, reports two steps and ends
    // with `exitCode`, saying `complaint` first when it fails; `warnings` lines of its output
    // warn.
    QString StandIn(int exitCode = 0, const QString& complaint = "",
                    const std::string& warnings = "") const {
        const std::string program = folder_->File("dayvane-wallpaper");
        WriteScript(program,
                    "printf '%s\\n' \"$@\" >> \"" + Calls() +
                        "\"\necho 'Rendering the page ...'\n" + warnings +
                        (exitCode == 0
                             ? "echo '" + Done.toStdString() + "'\n"
                             : "echo 'dayvane-wallpaper: " + complaint.toStdString() + "' >&2\n") +
                        "exit " + std::to_string(exitCode) + "\n");
        return QString::fromStdString(program);
    }

    // Generates, dismisses the alert, and notes what the error box that follows says.
    void GenerateReadingTheErrorBox(QString& told) {
        AnswerNextModal([](QWidget* alert) {
            QTest::mouseClick(alert->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        AnswerNextModal([&told](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            told = box->text().remove(QChar(0x200B));
            box->button(QMessageBox::Ok)->click();
        });
        ClickGenerate();
    }

    std::string Calls() const { return folder_->File("calls"); }
    bool Called() const { return std::filesystem::exists(Calls()); }

    wallpaper::client::Runner& Runner() const {
        return *window_->findChild<wallpaper::client::Runner*>();
    }
    QString StatusText() const { return Find<QStatusBar>("StatusBar")->currentMessage(); }

    void Tick() { Find<QCheckBox>("setwall")->setChecked(true); }

    // The most memory this process has held so far.
    static long PeakMemoryKiB() {
        const std::string status = ReadBytes("/proc/self/status");
        const std::size_t at = status.find("VmHWM:");
        return at == std::string::npos ? 0 : std::stol(status.substr(at + 6));
    }

    // Generates February 2015, noting whether the program had run by the time the alert showed.
    bool GenerateWithRunSeenAtAlert() {
        bool calledAtAlert = true;
        RunAnswered(
            "GenerateWithRunSeenAtAlert",
            [&](QWidget* modal) {
                calledAtAlert = Called() || Runner().Running();
                QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
            },
            [this] { ClickGenerate(); });
        return calledAtAlert;
    }

private slots:
    void hintSaysWhetherTheBoxCanSetTheBackground_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no way found") << ""
                                      << ""
                                      << "Not Available~~";
        QTest::newRow("GNOME") << "/usr/bin/dayvane-wallpaper" << GnomeHint << GnomeHint;
    }

    void hintSaysWhetherTheBoxCanSetTheBackground() {
        QFETCH(QString, program);
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        ShowWindow({program, hint});
        SelectPage(1);
        QTest::mouseMove(Find<QWidget>("setwall"));
        QTRY_COMPARE(StatusText(), shown);
    }

    void tickedBoxSetsTheWrittenPageOnceTheAlertIsDismissed() {
        ShowWindow({StandIn(), GnomeHint});
        FillInFebruary2015();
        Tick();

        QVERIFY(!GenerateWithRunSeenAtAlert());

        QTRY_VERIFY2(StatusText().startsWith("Set as the GNOME background: /home/"),
                     qPrintable(StatusText()));
        QTRY_VERIFY(!Runner().Running());
        // Too long for the bar: shown whole but for the middle of the path.
        const QString shown = StatusText();
        auto* bar = Find<QStatusBar>("StatusBar");
        QVERIFY(shown.endsWith("(the page is not for the current month)"));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(bar->fontMetrics().horizontalAdvance(shown) < bar->contentsRect().width() - 20);
        // A hint shows over it while the pointer rests on a control, and it comes back after.
        QTest::mouseMove(Find<QWidget>("Genarate"));
        QTRY_COMPARE(StatusText(), "Click here to Start Genarate !");
        QTest::mouseMove(Find<QWidget>("ProgressBar"));
        QTRY_COMPARE(StatusText(), shown);
        QCOMPARE(ReadBytes(Calls()),
                 "--inputs\n-\n--\n" +
                     QFileInfo(QString::fromStdString(Page())).absoluteFilePath().toStdString() +
                     "\n");
    }

    // Every warning of a run is kept until the next: counted in the bar, read as the bar's tip,
    // and told with a failure.
    void everyWarningOfARunIsKept() {
        const std::string warnings = "echo 'Warning: The calendar /a.ics cannot be read'\n"
                                     "echo 'Warning: The page was set without what it was "
                                     "written with'\n";
        ShowWindow({StandIn(0, "", warnings), GnomeHint});
        FillInFebruary2015();
        Tick();
        GenerateWithRunSeenAtAlert();
        QTRY_VERIFY(!Runner().Running());
        QVERIFY2(StatusText().endsWith(" (2 warnings)"), qPrintable(StatusText()));
        QCOMPARE(Find<QStatusBar>("StatusBar")->toolTip(),
                 "The calendar /a.ics cannot be read\nThe page was set without what it was "
                 "written with");
        // A click on the bar reads them whole.
        QString listed;
        RunAnswered(
            "StatusBarClick",
            [&listed](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box != nullptr);
                listed = box->text() + "|" + box->informativeText();
                box->button(QMessageBox::Ok)->click();
            },
            [this] { QTest::mouseClick(Find<QStatusBar>("StatusBar"), Qt::LeftButton); });
        QCOMPARE(listed, "The background was set with warnings:|The calendar /a.ics cannot be "
                         "read\n\nThe page was set without what it was written with");

        ShowWindow({StandIn(1, "The page cannot be read", warnings), GnomeHint});
        FillInFebruary2015();
        Tick();
        QString told;
        GenerateReadingTheErrorBox(told);
        QTRY_VERIFY(!told.isEmpty());
        QVERIFY2(told.startsWith("The page cannot be read\n\nOn the way:\nThe calendar /a.ics "
                                 "cannot be read\n"),
                 qPrintable(told));
    }

    // A ticked box with no way to set the background says so once the page is written.
    void tickedBoxThatCannotSetAnythingSaysSo() {
        wallpaper::client::Runner::Setup none;
        none.Unavailable = "this desktop offers no way to set it";
        ShowWindow(none);
        FillInFebruary2015();
        Tick();

        GenerateWithRunSeenAtAlert();

        QTRY_COMPARE(StatusText(),
                     "Not set as the background: this desktop offers no way to set it");
        QVERIFY(!Called());
    }

    void untickedBoxNeverRunsTheProgram() {
        ShowWindow({StandIn(), GnomeHint});
        FillInFebruary2015();

        QVERIFY(!GenerateWithRunSeenAtAlert());

        // The program is started, if at all, before Generate returns.
        QVERIFY(!Runner().Running());
        QVERIFY(!Called());
    }

    void generateThatWritesNothingNeverRunsTheProgram() {
        ShowWindow({StandIn(), GnomeHint});
        FillInFebruary2015();
        Tick();
        Find<QLineEdit>("YearR")->clear();

        QVERIFY(!GenerateWithRunSeenAtAlert());

        QVERIFY(!Runner().Running());
        QVERIFY(!Called());
    }

    void closingTheWindowLetsTheBackgroundFinish() {
        const std::string started = folder_->File("started");
        const std::string finished = folder_->File("finished");
        const std::string program = folder_->File("slow-wallpaper");
        WriteScript(program,
                    "echo $$ > '" + started + "'\nsleep 0.3\ntouch '" + finished + "'\nexit 1\n");
        ShowWindow({QString::fromStdString(program), GnomeHint});
        FillInFebruary2015();
        Tick();
        QVERIFY(!GenerateWithRunSeenAtAlert());
        QVERIFY(Runner().Running());
        QTRY_VERIFY(std::filesystem::exists(started) && !ReadBytes(started).empty());
        const pid_t run = std::stoi(ReadBytes(started));

        window_.reset();

        // Not cut off: it finishes on its own, and its failure is reported to no one.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(finished), ModalDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(kill(run, 0) != 0, ModalDeadlineMs);
        QTest::qWait(50);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void failuresReachTheErrorBox_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("the desktop refuses") << true;
        QTest::newRow("the program is gone") << false;
    }

    void failuresReachTheErrorBox() {
        QFETCH(bool, installed);
        const QString complaint = "gsettings failed: No such schema “org.gnome.desktop”";
        const QString gone = QString::fromStdString(folder_->File("gone"));
        ShowWindow({installed ? StandIn(1, complaint) : gone, GnomeHint});
        const QString message =
            installed ? complaint + "."
                      : "The background could not be set: " + gone + " could not be started.";
        FillInFebruary2015();
        Tick();
        QString shown;
        GenerateReadingTheErrorBox(shown);

        QTRY_COMPARE(shown, message);
        QCOMPARE(StatusText(), "The background could not be set");
    }

    // A run that never ends is stopped at its deadline; the page asked for meanwhile follows.
    void runThatNeverEndsIsStoppedAndTheNextOneRuns() {
        const std::string runs = folder_->File("runs");
        const std::string program = folder_->File("hanging-wallpaper");
        WriteScript(program, "echo run >> '" + runs + "'\n" + "[ $(wc -l < '" + runs +
                                 "') -gt 1 ] || exec sleep 600\n" + "echo '" + Done.toStdString() +
                                 "'\n");
        ShowWindow({QString::fromStdString(program), GnomeHint, std::chrono::milliseconds(500)});
        FillInFebruary2015();
        Tick();
        QVERIFY(!GenerateWithRunSeenAtAlert());
        QTRY_VERIFY(Runner().Running());
        // Queued behind the hanging run.
        QCOMPARE(GenerateAndReadAlert([this] { ClickGenerate(); }).First, "Generation Finish !");

        QTRY_VERIFY_WITH_TIMEOUT(StatusText().startsWith("Set as the GNOME background"), 5000);
        QCOMPARE(ReadBytes(runs), "run\nrun\n");
        QTRY_VERIFY(!Runner().Running());
    }

    // Ten megabytes on one line: the window keeps none of it, and shows the lines after.
    void floodOfOutputCostsTheWindowNothing() {
        const std::string program = folder_->File("flooding-wallpaper");
        WriteScript(program, "head -c 10000000 /dev/zero | tr '\\0' x\necho\n"
                             "head -c 10000000 /dev/zero | tr '\\0' y >&2\necho\n"
                             "echo '" +
                                 Done.toStdString() + "'\n");
        ShowWindow({QString::fromStdString(program), GnomeHint});
        FillInFebruary2015();
        Tick();
        [[maybe_unused]] const long before = PeakMemoryKiB();

        QVERIFY(!GenerateWithRunSeenAtAlert());

        QTRY_VERIFY_WITH_TIMEOUT(StatusText().startsWith("Set as the GNOME background"), 10000);
        QTRY_VERIFY(!Runner().Running());
#ifndef __SANITIZE_ADDRESS__ // whose quarantine holds on to what is freed
        QVERIFY2(PeakMemoryKiB() - before < 30 * 1024,
                 qPrintable(QString("grew by %1 KiB").arg(PeakMemoryKiB() - before)));
#endif
    }

#ifdef DAYVANE_WALLPAPER_PROGRAM
    // The real program in a GNOME session of the test's own, with Debian's schemas in a key
    // file and a stand-in systemctl.
    void tickedBoxUnderGnomeSetsBothPictureKeys() {
        const QString home = QString::fromStdString(folder_->Path().string());
        // No user service manager answers here: systemctl must not even be tried.
        WriteScript(folder_->File("systemctl"),
                    "touch '" + folder_->File("systemctl-called") + "'\nexit 1\n");
        const std::pair<const char*, QString> session[] = {
            {"XDG_CURRENT_DESKTOP", "GNOME"},
            {"GSETTINGS_BACKEND", "keyfile"},
            {"HOME", home},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_DATA_HOME", home + "/data"},
            {"XDG_STATE_HOME", home + "/state"},
            {"XDG_RUNTIME_DIR", home + "/runtime"},
            {"PATH", home + ":/usr/bin:/bin"},
        };
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        test::EnvironmentGuard guard;
        for (const auto& [name, value] : session) {
            environment.insert(name, value);
            guard.Set(name, value.toStdString());
        }
        ShowWindow({DAYVANE_WALLPAPER_PROGRAM, GnomeHint});
        FillInFebruary2015();
        Tick();

        QVERIFY(!GenerateWithRunSeenAtAlert());

        QTRY_VERIFY_WITH_TIMEOUT(StatusText().startsWith("Set as the GNOME background: "), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Runner().Running(), 30000);
        // The refresh waits for login: said on the way, and no failure for the box.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!std::filesystem::exists(folder_->File("systemctl-called")));
        QVERIFY(std::filesystem::exists(home.toStdString() +
                                        "/config/autostart/dayvane-wallpaper-refresh.desktop"));
        // The image, and beside it its small copy for the Background window.
        const QStringList images = QDir(home + "/data/dayvane").entryList({"wallpaper-*.png"});
        QCOMPARE(images.size(), 1);
        QVERIFY(QFileInfo::exists(home + "/data/dayvane/thumbnail-" + images.front()));
        const QString uri = QUrl::fromLocalFile(home + "/data/dayvane/" + images.front())
                                .toString(QUrl::FullyEncoded);
        for (const char* key : {"picture-uri", "picture-uri-dark"}) {
            QProcess gsettings;
            gsettings.setProcessEnvironment(environment);
            gsettings.start("gsettings", {"get", "org.gnome.desktop.background", key});
            QVERIFY(gsettings.waitForFinished());
            QCOMPARE(QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed(),
                     "'" + uri + "'");
        }
    }
#endif
};

int main(int argc, char** argv) {
    return test::RunWindowTests<WallpaperBoxTest>(argc, argv);
}

#include "wallpaper_box_test.moc"
