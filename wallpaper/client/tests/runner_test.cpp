// The runner of the companion, with runs of the test's own: what a run says reaches the window
// as steps and failures, one run at a time, and none outlives its deadline.
#include "wallpaper/client/runner.h"
#include "wallpaper/protocol/protocol.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace dayvane::wallpaper;

namespace {

// A run that does what the test tells it to.
class FakeRun final : public client::Run {
public:
    QStringList Arguments;
    QByteArray Input;
    bool Killed = false;

    // Starts nothing and keeps what it was given for the test to compare; the test then plays the
    // program through Say, Complain and the signals.
    void Start(const QString&, const QStringList& arguments, const QByteArray& input) override {
        Arguments = arguments;
        Input = input;
    }
    // Empties the buffer as reading from a process does. Otherwise the last read in End would
    // report the same lines again.
    QByteArray ReadOutput() override { return std::exchange(output_, {}); }
    QByteArray ReadComplaints() override { return std::exchange(complaints_, {}); }
    void Kill() override {
        Killed = true;
        // Queued, so that Ended comes after Kill has returned. By then GiveUp has abandoned the
        // run, and Ended leads to its deletion.
        QMetaObject::invokeMethod(
            this, [this] { emit Ended(-1, true); }, Qt::QueuedConnection);
    }

    void Say(const QByteArray& output) {
        // Added before the signal, because the runner reads the buffer while the signal is being
        // emitted.
        output_ += output;
        emit OutputReady();
    }
    void Complain(const QByteArray& complaint) {
        complaints_ += complaint;
        emit ComplaintsReady();
    }

private:
    QByteArray output_;
    QByteArray complaints_;
};

} // namespace

// The tests raise a run's signals by hand and check what the runner emits. These signals are
// delivered directly, so results can be compared on the next line; deletion and the deadline need
// the event loop, which is where the QTRY checks come in.
class RunnerTest : public QObject {
    Q_OBJECT

    std::vector<QPointer<FakeRun>> runs_;

    // The fields follow the order of Setup: program, hint, deadline, factory. The minute is there
    // so that the deadline stays out of tests that are not about it.
    client::Runner::Setup Fakes(std::chrono::milliseconds deadline = std::chrono::minutes(1)) {
        return {"/usr/bin/dayvane-wallpaper", "", deadline, [this] {
                    auto run = std::make_unique<FakeRun>();
                    // Noted before ownership passes to the runner. The QPointer owns nothing and
                    // turns null when the run is deleted, which the tests use to see that it was
                    // let go.
                    runs_.emplace_back(run.get());
                    return run;
                }};
    }

private slots:
    void init() { runs_.clear(); }

    // Runs a test left going end, and every run let go is deleted.
    void cleanup() {
        // The runner was local to the test and is gone, so a run still going has been abandoned
        // and deletes itself on Ended.
        for (const QPointer<FakeRun>& run : runs_) {
            if (run)
                emit run->Ended(protocol::Done, false);
        }
        // deleteLater waits for an event loop that may not turn again before the check below, so
        // the deletions are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<FakeRun>& run : runs_)
            QVERIFY(run.isNull());
    }

    void reportsTheLastWholeLineOfEachReadAndSkipsOverlongOnes() {
        client::Runner runner(Fakes(), nullptr);
        QSignalSpy steps(&runner, &client::Runner::StatusChanged);
        runner.Start({"--refresh"});
        QCOMPARE(runs_.size(), 1u);
        // This read ends inside a line: the first step is reported and "Setting the GNOME" is held
        // back until the next read completes it.
        runs_[0]->Say("Rendering a.html ...\nSetting the GNOME");
        // The line of x is one byte over the limit and is dropped, so the second read also gives a
        // single step.
        runs_[0]->Say(" background ...\n" + QByteArray(protocol::MaxStatusLine + 1, 'x') + "\n");
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0][0].toString(), "Rendering a.html ...");
        QCOMPARE(steps[1][0].toString(), "Setting the GNOME background ...");
    }

    void everyWarningIsPassedOnApartFromTheSteps() {
        client::Runner runner(Fakes(), nullptr);
        QSignalSpy steps(&runner, &client::Runner::StatusChanged);
        QSignalSpy warned(&runner, &client::Runner::Warned);
        QSignalSpy started(&runner, &client::Runner::RunStarted);
        runner.Start({"--refresh"});
        QCOMPARE(started.size(), 1);
        // All four lines come in one read: both warnings are passed on, but of the two steps just
        // the last, hence one step below.
        runs_[0]->Say("Warning: The calendar /a.ics cannot be read\nRendering a.html ...\n"
                      "Warning: The page is not for the current month\nSet as the GNOME "
                      "background: /i.png\n");
        QCOMPARE(warned.size(), 2);
        QCOMPARE(warned[0][0].toString(), "The calendar /a.ics cannot be read");
        QCOMPARE(warned[1][0].toString(), "The page is not for the current month");
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps[0][0].toString(), "Set as the GNOME background: /i.png");
    }

    void failuresSayTheRunsLastComplaintOrHowItEnded_data() {
        QTest::addColumn<QByteArray>("complaints");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QString>("message");
        // Two lines carry the program's prefix; the later one is the message, without the prefix.
        QTest::newRow("its own complaint")
            << QByteArray("Qt: a note\ndayvane-wallpaper: first\ndayvane-wallpaper: The page "
                          "cannot be read\n")
            << 1 << false << "The page cannot be read";
        // No line has the prefix, so the message falls back on the exit code.
        QTest::newRow("no complaint of ours")
            << QByteArray("Segmentation fault\n") << 3 << false
            << "The background could not be set: dayvane-wallpaper ended with code 3";
        // Code 0 with crashed set: the crash is judged before the code, so this fails whatever the
        // code says.
        QTest::newRow("a crash") << QByteArray() << 0 << true
                                 << "The background could not be set: dayvane-wallpaper stopped "
                                    "unexpectedly";
    }

    void failuresSayTheRunsLastComplaintOrHowItEnded() {
        QFETCH(QByteArray, complaints);
        QFETCH(int, code);
        QFETCH(bool, crashed);
        QFETCH(QString, message);
        client::Runner runner(Fakes(), nullptr);
        QSignalSpy failed(&runner, &client::Runner::Failed);
        QSignalSpy finished(&runner, &client::Runner::Finished);
        runner.Start({"--stop"});
        runs_[0]->Complain(complaints);
        // End runs inside this emission, so Failed and Finished have been counted by the next
        // line.
        emit runs_[0]->Ended(code, crashed);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), "The background could not be set");
        QCOMPARE(failed[0][1].toString(), message);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!runner.Running());
    }

    void aRunAskedForMeanwhileFollowsTheLastOneOnly() {
        client::Runner runner(Fakes(), nullptr);
        QSignalSpy failed(&runner, &client::Runner::Failed);
        runner.Start({"--refresh"});
        runner.Start({"--stop"});
        // Takes the place of "--stop", which never runs: two runs are made for three requests.
        runner.Start({"--inputs", "-", "--", "/home/ann/a.html"}, "inputs");
        QCOMPARE(runs_.size(), 1u);
        // End goes on through Over to StartNext, so the second run exists as soon as this returns.
        emit runs_[0]->Ended(protocol::Done, false);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(runs_.size(), 2u);
        QCOMPARE(runs_[1]->Arguments, (QStringList{"--inputs", "-", "--", "/home/ann/a.html"}));
        QCOMPARE(runs_[1]->Input, "inputs");
        QVERIFY(runner.Running());
        QTRY_VERIFY(runs_[0].isNull()); // the run that ended is let go
    }

    void aRunPastItsDeadlineIsKilledWithoutWaitingAndTheNextStarts() {
        client::Runner runner(Fakes(std::chrono::milliseconds(50)), nullptr);
        QSignalSpy steps(&runner, &client::Runner::StatusChanged);
        QSignalSpy failed(&runner, &client::Runner::Failed);
        runner.Start({"--refresh"});
        runner.Start({"--stop"});
        QTRY_COMPARE(runs_.size(), 2u);
        // The wait above turns the event loop, so the killed run may already have ended and been
        // deleted; its flag can be read just while it lives.
        QVERIFY(runs_[0].isNull() || runs_[0]->Killed);
        QCOMPARE(steps.size(), 1);
        // The 50 ms deadline, cast to whole seconds, reads 0.
        QCOMPARE(steps[0][0].toString(),
                 "The background was still being set after 0 seconds; that run was stopped");
        QCOMPARE(runs_[1]->Arguments, QStringList{"--stop"});
        QCOMPARE(failed.size(), 0); // what the killed run says no longer reaches the window
        // The second run has the same 50 ms and may be stopped during this wait, so the steps are
        // counted before it.
        QTRY_VERIFY(runs_[0].isNull());
    }

    void aProgramThatCannotStartIsAFailure() {
        client::Runner runner(Fakes(), nullptr);
        QSignalSpy failed(&runner, &client::Runner::Failed);
        runner.Start({"--refresh"});
        // No Ended follows this signal, so the runner has to let go of the run on this one alone.
        emit runs_[0]->FailedToStart();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][1].toString(), "The background could not be set: "
                                          "/usr/bin/dayvane-wallpaper could not be started");
        QVERIFY(!runner.Running());
    }

    // So that what a run says, the lock's complaint included, reaches the window, and the
    // service manager never cuts a run off that the window still waits for.
    void theWaitsDeriveFromOneBudget() {
        // The window must outwait a run that first waits for the lock and then does its own work.
        QVERIFY(client::Runner::DefaultRunDeadline() > protocol::LockPatience + protocol::OneRun);
        QFile service(DAYVANE_UNITS_FOLDER "/dayvane-wallpaper.service.in");
        QVERIFY(service.open(QIODevice::ReadOnly));
        // Takes a whole line in minutes: "TimeoutStartSec=7min" gives 7, while a value in seconds
        // does not match and fails the test.
        const auto timeout =
            QRegularExpression(R"(\nTimeoutStartSec=(\d+)min\n)").match(service.readAll());
        QVERIFY(timeout.hasMatch());
        // Completes the chain: the lock's wait plus one run, then the window's deadline, then the
        // service's timeout, each strictly longer than the one before.
        QVERIFY(std::chrono::minutes(timeout.captured(1).toInt()) >
                client::Runner::DefaultRunDeadline());
    }
};

// Provides a QCoreApplication, which the timers and queued calls need, without requiring a
// display.
QTEST_GUILESS_MAIN(RunnerTest)

#include "runner_test.moc"
