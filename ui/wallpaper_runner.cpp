/*
 * Runs one child process at a time and turns its output and its end into signals. Start leaves the
 * request in next_ and nextInput_; StartNext takes it from there, at once or when the current run
 * is over. A run ends in Finish, FailToStart or GiveUp, which emit Finished before they start a
 * waiting request. The line and complaint buffers belong to the current run, so StartNext clears
 * them.
 */
#include "ui/wallpaper_runner.h"

#include "wallpaper/desktop_route.h"
#include "wallpaper/protocol.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace dayvane::ui {

namespace {

namespace protocol = wallpaper::protocol;

constexpr const char* ProgramName = "dayvane-wallpaper";

// The run, in a process group of its own: ending it ends what it started too.
void OwnProcessGroup() {
    // The child becomes the leader of a new group whose id is its own process id; GiveUp relies on
    // this when it signals the negated id.
    setpgid(0, 0);
}

} // namespace

WallpaperRunner::Setup WallpaperRunner::Setup::FromEnvironment() {
    const QFileInfo program(QCoreApplication::applicationDirPath() + "/" + ProgramName);
    if (!program.isFile() || !program.isExecutable())
        return {};
    const auto route = wallpaper::FindRoute(wallpaper::Environment::OfThisProcess());
    if (!route)
        return {};
    return {program.filePath(), QString::fromStdString(wallpaper::HintFor(*route))};
}

WallpaperRunner::WallpaperRunner(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &WallpaperRunner::GiveUp);
}

WallpaperRunner::~WallpaperRunner() {
    if (!Running())
        return;
    // Cutting a run off could leave the desktop half set, and waiting would hold the window
    // open: the run goes on to its end on its own, and nothing of it reaches the window.
    process_->disconnect(this);
    // Deleting a QProcess kills its running program, so ownership leaves the unique_ptr and the
    // object deletes itself once the run finishes.
    QProcess* const run = process_.release();
    connect(run, &QProcess::finished, run, &QObject::deleteLater);
}

void WallpaperRunner::Start(const QStringList& arguments, const QByteArray& input) {
    next_ = arguments;
    nextInput_ = input;
    if (!Running())
        StartNext();
}

void WallpaperRunner::StartNext() {
    // One QProcess serves run after run, so its signals are connected only when it is made: the
    // first time, and again after GiveUp has dropped it.
    if (!process_) {
        process_ = std::make_unique<QProcess>();
        process_->setChildProcessModifier(OwnProcessGroup);
        connect(process_.get(), &QProcess::readyReadStandardOutput, this,
                &WallpaperRunner::ReadStatus);
        connect(process_.get(), &QProcess::readyReadStandardError, this,
                &WallpaperRunner::ReadComplaints);
        connect(process_.get(), &QProcess::finished, this, &WallpaperRunner::Finish);
        connect(process_.get(), &QProcess::errorOccurred, this, &WallpaperRunner::FailToStart);
    }
    // next_ must hold a request here. Taking it out leaves next_ empty, so what is found there
    // when this run ends was asked for meanwhile.
    const QStringList arguments = *std::exchange(next_, std::nullopt);
    const QByteArray input = std::exchange(nextInput_, QByteArray());
    partialLine_.clear();
    skippingLongLine_ = false;
    complaints_.clear();
    process_->start(setup_.Program, arguments);
    process_->write(input);
    // The channel closes once the queued input is written, which gives the program its end of
    // input.
    process_->closeWriteChannel();
    deadline_.start(setup_.RunDeadline);
}

void WallpaperRunner::ReadStatus() {
    // Line by line, keeping no more than one line of the protocol's length: a run that floods
    // its output costs the window nothing.
    const QByteArray read = process_->readAllStandardOutput();
    // A read that completes several lines reports the last of them: "a\nb\nc" emits b, and c waits
    // in partialLine_ for its line break.
    QByteArray last;
    for (const char c : read) {
        if (c == '\n') {
            if (!skippingLongLine_)
                last = std::exchange(partialLine_, QByteArray());
            partialLine_.clear();
            skippingLongLine_ = false;
        } else if (!skippingLongLine_) {
            partialLine_ += c;
            // A line over the limit is dropped whole, and its remainder is skipped up to the next
            // line break.
            if (static_cast<std::size_t>(partialLine_.size()) > protocol::MaxStatusLine) {
                partialLine_.clear();
                skippingLongLine_ = true;
            }
        }
    }
    if (!last.isEmpty())
        emit StatusChanged(QString::fromLocal8Bit(last));
}

void WallpaperRunner::ReadComplaints() {
    complaints_ += process_->readAllStandardError();
    // The tail is kept, not the head, because Finish looks for the last complaint.
    if (static_cast<std::size_t>(complaints_.size()) > protocol::MaxComplaints)
        complaints_ = complaints_.right(static_cast<qsizetype>(protocol::MaxComplaints));
}

void WallpaperRunner::Finish(int exitCode, QProcess::ExitStatus exitStatus) {
    deadline_.stop();
    // Output still buffered is read first, so the last status precedes any failure and the
    // complaints are complete.
    ReadStatus();
    ReadComplaints();
    if (exitStatus != QProcess::NormalExit) {
        emit Failed("The background could not be set",
                    "The background could not be set: dayvane-wallpaper stopped unexpectedly");
    } else if (exitCode != protocol::Done) {
        QString complaint;
        const QByteArray prefix(protocol::ComplaintPrefix.data(),
                                static_cast<qsizetype>(protocol::ComplaintPrefix.size()));
        // Each matching line replaces the one before, so the last prefixed complaint is reported,
        // without its prefix.
        for (const QByteArray& line : complaints_.split('\n')) {
            if (line.startsWith(prefix))
                complaint = QString::fromLocal8Bit(line.mid(prefix.size()));
        }
        emit Failed("The background could not be set",
                    complaint.isEmpty()
                        ? QString("The background could not be set: dayvane-wallpaper ended "
                                  "with code %1")
                              .arg(exitCode)
                        : complaint);
    }
    emit Finished();
    if (next_)
        StartNext();
}

void WallpaperRunner::FailToStart(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart)
        return; // the end of a started run is reported by Finish
    // QProcess emits no finished signal for a program that never started, so this path ends the
    // run itself.
    deadline_.stop();
    emit Failed("The background could not be set",
                "The background could not be set: " + setup_.Program + " could not be started");
    emit Finished();
    if (next_)
        StartNext();
}

void WallpaperRunner::GiveUp() {
    if (!Running())
        return;
    // Whole seconds, rounded down: the default four minutes read as 240.
    const QString seconds = QString::number(
        std::chrono::duration_cast<std::chrono::seconds>(setup_.RunDeadline).count());
    // Disconnected before the kill, or waitForFinished would call Finish, which would report a
    // failure and start the next run on this process.
    process_->disconnect(this);
    // A negative id signals the whole group. Without the check, an id of 0 would signal this
    // program's own group.
    if (process_->processId() > 0)
        kill(-static_cast<pid_t>(process_->processId()), SIGKILL);
    process_->kill();
    process_->waitForFinished();
    // The next run gets a process of its own, with nothing of this one's left.
    process_.reset();
    emit StatusChanged("The background was still being set after " + seconds +
                       " seconds; that run was stopped");
    emit Finished();
    if (next_)
        StartNext();
}

} // namespace dayvane::ui
