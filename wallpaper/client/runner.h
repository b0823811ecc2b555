#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace dayvane::wallpaper::client {

// One run of the companion program as the runner sees it. The real one is a process in a group
// of its own; tests give runs of their own.
class Run : public QObject {
    Q_OBJECT

public:
    // Starts the program with the arguments, `input` on its standard input.
    virtual void Start(const QString& program, const QStringList& arguments,
                       const QByteArray& input) = 0;
    virtual QByteArray ReadOutput() = 0;
    virtual QByteArray ReadComplaints() = 0;
    // Ends the run and all it started at once, without waiting; Ended follows.
    virtual void Kill() = 0;

signals:
    void OutputReady();
    void ComplaintsReady();
    // The run ended: by itself with `exitCode`, or by a crash or a kill.
    void Ended(int exitCode, bool crashed);
    // The program could not be started; no Ended follows.
    void FailedToStart();
};

using RunFactory = std::function<std::unique_ptr<Run>()>;

// An option of the protocol as a command line gives it: "--refresh".
QString Argument(std::string_view option);

// Runs of a real process.
std::unique_ptr<Run> StartProcess();

// Runs the companion program that makes a page the desktop background, without blocking the
// window, and passes on what it says.
class Runner : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Runner)

public:
    // The program and what the wallpaper box's hint says of it; both empty where the desktop
    // offers no way or the program is not installed.
    struct Setup {
        QString Program;
        QString Hint;
        std::chrono::milliseconds RunDeadline = DefaultRunDeadline();
        RunFactory NewRun = StartProcess;
        // Why no background can be set from here, where none can, as the end of a sentence
        // about the background.
        QString Unavailable = "no way to set it is known here";

        bool Available() const { return !Program.isEmpty(); }
        // dayvane-wallpaper beside this program, and the route the running desktop offers.
        static Setup FromEnvironment();
    };

    // Long enough for a run that waits for another to say that it gave up.
    static std::chrono::milliseconds DefaultRunDeadline();

    Runner(Setup setup, QObject* parent);
    // Leaves a background that is being set to finish on its own, reporting nothing to the
    // window that goes.
    ~Runner() override;

    const Setup& Configuration() const { return setup_; }
    bool Running() const { return run_ != nullptr; }

    // Runs the program with the arguments, `input` on its standard input. A run asked for
    // while another goes on follows it; of several asked for meanwhile, the last.
    void Start(const QStringList& arguments, const QByteArray& input = {});

signals:
    // Each step as the program reports it; the last one says where the image was set.
    void StatusChanged(const QString& status);
    // Each warning of a run, every one, in order; a run that starts clears them.
    void Warned(const QString& warning);
    void RunStarted();
    // A run that failed: a short line for the status bar, and the whole message.
    void Failed(const QString& statusLine, const QString& message);
    // A run ended, however it ended.
    void Finished();

private:
    void StartNext();
    void ReadStatus();
    // One whole line of the run's output.
    void TakeLine(const QByteArray& line, QByteArray& lastStatus);
    void ReadComplaints();
    void End(int exitCode, bool crashed);
    void FailToStart();
    void GiveUp();
    // Lets the run go on alone to its end, unheard.
    void Abandon();
    void Over();

    Setup setup_;
    std::unique_ptr<Run> run_;
    QTimer deadline_;
    std::optional<QStringList> next_;
    QByteArray nextInput_;
    QByteArray partialLine_;
    bool skippingLongLine_ = false;
    QByteArray complaints_;
};

} // namespace dayvane::wallpaper::client
