#include "ui/wallpaper_runner.h"

#include "wallpaper/desktop_route.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace dayvane::ui {

namespace {

constexpr const char* ProgramName = "dayvane-wallpaper";
// The program's own complaints start so; the engine may print other lines of its own.
const QByteArray ComplaintPrefix = "dayvane-wallpaper: ";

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
    : QObject(parent), setup_(std::move(setup)) {}

WallpaperRunner::~WallpaperRunner() {
    if (!Running())
        return;
    // Cutting a run off could leave the desktop half set, and waiting would hold the window
    // open: the run goes on to its end on its own, and nothing of it reaches the window.
    process_->disconnect(this);
    QProcess* const run = process_.release();
    connect(run, &QProcess::finished, run, &QObject::deleteLater);
}

void WallpaperRunner::Start(const QString& page) {
    nextPage_ = page;
    if (!Running())
        StartNext();
}

void WallpaperRunner::StartNext() {
    if (!process_) {
        process_ = std::make_unique<QProcess>();
        connect(process_.get(), &QProcess::readyReadStandardOutput, this,
                &WallpaperRunner::ReadStatus);
        connect(process_.get(), &QProcess::finished, this, &WallpaperRunner::Finish);
        connect(process_.get(), &QProcess::errorOccurred, this, &WallpaperRunner::FailToStart);
    }
    const QString page = std::exchange(nextPage_, QString());
    partialLine_.clear();
    process_->start(setup_.Program, {page});
}

void WallpaperRunner::ReadStatus() {
    partialLine_ += process_->readAllStandardOutput();
    const qsizetype end = partialLine_.lastIndexOf('\n');
    if (end < 0)
        return;
    const QList<QByteArray> lines = partialLine_.left(end).split('\n');
    partialLine_.remove(0, end + 1);
    emit StatusChanged(QString::fromLocal8Bit(lines.back()));
}

void WallpaperRunner::Finish(int exitCode, QProcess::ExitStatus exitStatus) {
    ReadStatus();
    if (exitStatus != QProcess::NormalExit) {
        emit Failed("The background could not be set: dayvane-wallpaper stopped unexpectedly");
    } else if (exitCode != 0) {
        QString complaint;
        for (const QByteArray& line : process_->readAllStandardError().split('\n')) {
            if (line.startsWith(ComplaintPrefix))
                complaint = QString::fromLocal8Bit(line.mid(ComplaintPrefix.size()));
        }
        emit Failed(complaint.isEmpty()
                        ? QString("The background could not be set: dayvane-wallpaper ended "
                                  "with code %1")
                              .arg(exitCode)
                        : complaint);
    }
    if (!nextPage_.isEmpty())
        StartNext();
}

void WallpaperRunner::FailToStart(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart)
        return; // the end of a started run is reported by Finish
    emit Failed("The background could not be set: " + setup_.Program + " could not be started");
    if (!nextPage_.isEmpty())
        StartNext();
}

} // namespace dayvane::ui
