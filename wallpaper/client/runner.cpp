/*
 * Starts the companion program one run at a time, turns what it prints into signals and stops a
 * run that outlasts its deadline. Start stores a request, and StartNext takes it up when nothing
 * is running. End, FailToStart and GiveUp each let go of the run and then call Over, which starts
 * the waiting request if there is one. The run must be let go before Over, because Running is read
 * from run_ and StartNext puts the next run there.
 */
#include "wallpaper/client/runner.h"

#include "wallpaper/desktops/route.h"
#include "wallpaper/process/child_process.h"
#include "wallpaper/protocol/status.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace dayvane::wallpaper::client {

namespace {

const QString NotSet = "The background could not be set";

class ProcessRun final : public Run {
public:
    ProcessRun() {
        process::IsolateChildren(process_);
        connect(&process_, &QProcess::readyReadStandardOutput, this, &Run::OutputReady);
        connect(&process_, &QProcess::readyReadStandardError, this, &Run::ComplaintsReady);
        connect(&process_, &QProcess::finished, this,
                [this](int code, QProcess::ExitStatus status) {
                    emit Ended(code, status != QProcess::NormalExit);
                });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // A crash is reported here and again by finished; passing both on would end the same
            // run twice.
            if (error == QProcess::FailedToStart)
                emit FailedToStart();
        });
    }

    void Start(const QString& program, const QStringList& arguments,
               const QByteArray& input) override {
        process_.start(program, arguments);
        process_.write(input);
        // The program sees the end of its input once what was written has gone out; without this,
        // one that reads to the end would wait on.
        process_.closeWriteChannel();
    }
    QByteArray ReadOutput() override { return process_.readAllStandardOutput(); }
    QByteArray ReadComplaints() override { return process_.readAllStandardError(); }
    void Kill() override { process::KillGroup(process_); }

private:
    QProcess process_;
};

} // namespace

QString Argument(std::string_view option) {
    return "--" + QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size()));
}

std::unique_ptr<Run> StartProcess() {
    return std::make_unique<ProcessRun>();
}

std::chrono::milliseconds Runner::DefaultRunDeadline() {
    return protocol::WindowPatience;
}

Runner::Setup Runner::Setup::FromEnvironment() {
    const QFileInfo program(QCoreApplication::applicationDirPath() + "/" +
                            QString::fromUtf8(protocol::Program));
    // Its Program stays empty, which is what Available tests, so both early returns give a setup
    // that cannot run.
    Setup unavailable;
    if (!program.isFile() || !program.isExecutable()) {
        unavailable.Unavailable = "dayvane-wallpaper is not installed";
        return unavailable;
    }
    const auto route = desktops::FindRoute(platform::Environment::OfThisProcess());
    if (!route) {
        unavailable.Unavailable = "this desktop offers no way to set it";
        return unavailable;
    }
    Setup found;
    found.Program = program.filePath();
    found.Hint = QString::fromStdString(desktops::HintFor(*route));
    // A default Setup carries a reason why nothing can be set, so it is cleared here.
    found.Unavailable.clear();
    return found;
}

Runner::Runner(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &Runner::GiveUp);
}

Runner::~Runner() {
    // Cutting a run off could leave the desktop half set, and waiting would hold the window
    // open: the run goes on to its end on its own, and nothing of it reaches the window.
    if (Running())
        Abandon();
}

void Runner::Start(const QStringList& arguments, const QByteArray& input) {
    // Arguments and input are replaced together, so a request never gets the input of an earlier
    // one.
    next_ = arguments;
    nextInput_ = input;
    if (!Running())
        StartNext();
}

void Runner::StartNext() {
    run_ = setup_.NewRun();
    connect(run_.get(), &Run::OutputReady, this, &Runner::ReadStatus);
    connect(run_.get(), &Run::ComplaintsReady, this, &Runner::ReadComplaints);
    connect(run_.get(), &Run::Ended, this, &Runner::End);
    connect(run_.get(), &Run::FailedToStart, this, &Runner::FailToStart);
    // Emptied as it is taken, or Over would start the same request again. It must hold a value
    // here: Start has just set it, and Over checks it.
    const QStringList arguments = *std::exchange(next_, std::nullopt);
    // A half line left by a run that was stopped would otherwise be joined to the first line of
    // this one.
    partialLine_.clear();
    skippingLongLine_ = false;
    complaints_.clear();
    deadline_.start(setup_.RunDeadline);
    // Comes before the run is started, so listeners hear of the new run ahead of anything it
    // reports, a failed start included.
    emit RunStarted();
    run_->Start(setup_.Program, arguments, std::exchange(nextInput_, QByteArray()));
}

void Runner::ReadStatus() {
    // Line by line, keeping no more than one line of the protocol's length: a run that floods
    // its output costs the window nothing.
    const QByteArray read = run_->ReadOutput();
    QByteArray last;
    for (const char c : read) {
        if (c == '\n') {
            if (!skippingLongLine_)
                TakeLine(std::exchange(partialLine_, QByteArray()), last);
            partialLine_.clear();
            skippingLongLine_ = false;
        } else if (!skippingLongLine_) {
            partialLine_ += c;
            // A line of exactly MaxStatusLine bytes passes; one byte more and all of it is
            // dropped, up to its newline.
            if (static_cast<std::size_t>(partialLine_.size()) > protocol::MaxStatusLine) {
                partialLine_.clear();
                skippingLongLine_ = true;
            }
        }
    }
    // Of several steps in one read the last is reported, after the warnings of that read. Text
    // without a newline yet waits in partialLine_.
    if (!last.isEmpty())
        emit StatusChanged(QString::fromLocal8Bit(last));
}

void Runner::TakeLine(const QByteArray& line, QByteArray& lastStatus) {
    const QByteArray warning(protocol::WarningPrefix.data(),
                             static_cast<qsizetype>(protocol::WarningPrefix.size()));
    if (line.startsWith(warning))
        emit Warned(QString::fromLocal8Bit(line.mid(warning.size())));
    else if (!line.isEmpty())
        lastStatus = line;
}

void Runner::ReadComplaints() {
    complaints_ += run_->ReadComplaints();
    // The end is kept, not the beginning, because End looks for the last complaint.
    if (static_cast<std::size_t>(complaints_.size()) > protocol::MaxComplaints)
        complaints_ = complaints_.right(static_cast<qsizetype>(protocol::MaxComplaints));
}

void Runner::End(int exitCode, bool crashed) {
    // Output that came just before the end may not have been signalled, so both channels are read
    // once more while run_ is still there.
    ReadStatus();
    ReadComplaints();
    if (crashed) {
        emit Failed(NotSet, NotSet + ": dayvane-wallpaper stopped unexpectedly");
    } else if (exitCode != protocol::Done) {
        QString complaint;
        const QByteArray prefix(protocol::ComplaintPrefix.data(),
                                static_cast<qsizetype>(protocol::ComplaintPrefix.size()));
        for (const QByteArray& line : complaints_.split('\n')) {
            if (line.startsWith(prefix))
                complaint = QString::fromLocal8Bit(line.mid(prefix.size()));
        }
        emit Failed(NotSet,
                    complaint.isEmpty()
                        ? NotSet + QString(": dayvane-wallpaper ended with code %1").arg(exitCode)
                        : complaint);
    }
    // The signal being handled comes from the run itself, so it must not be deleted before control
    // has returned to it.
    run_.release()->deleteLater();
    Over();
}

void Runner::FailToStart() {
    emit Failed(NotSet, NotSet + ": " + setup_.Program + " could not be started");
    run_.release()->deleteLater();
    Over();
}

void Runner::GiveUp() {
    if (!Running())
        return;
    // The cast drops fractions: 50 ms is reported as 0 seconds.
    const QString seconds = QString::number(
        std::chrono::duration_cast<std::chrono::seconds>(setup_.RunDeadline).count());
    // Must come before Abandon, which empties run_. The end of the killed run then has no listener
    // here, so no Failed is emitted for it.
    run_->Kill();
    // The next run gets a process of its own; this one's end is of no more interest.
    Abandon();
    emit StatusChanged("The background was still being set after " + seconds +
                       " seconds; that run was stopped");
    Over();
}

void Runner::Abandon() {
    // Without this the run's later signals would reach ReadStatus or End, which would then act on
    // another run or on none.
    run_->disconnect(this);
    Run* const alone = run_.release();
    // Nothing owns the run any more, so it deletes itself at whichever of the two signals comes.
    connect(alone, &Run::Ended, alone, &QObject::deleteLater);
    connect(alone, &Run::FailedToStart, alone, &QObject::deleteLater);
}

void Runner::Over() {
    // Stopped before Finished, because a listener may start a run from there, and that run's
    // deadline must stay on.
    deadline_.stop();
    emit Finished();
    if (next_)
        StartNext();
}

} // namespace dayvane::wallpaper::client
