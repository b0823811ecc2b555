#include "wallpaper/command_runner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

// The desktops' tools answer at once; one that hangs must not hold the refresh for ever.
constexpr int CommandTimeoutMs = 30000;

std::runtime_error Failure(const Command& command, const QString& why) {
    return std::runtime_error(command.Program + " " + why.toStdString());
}

} // namespace

std::string RunCommand(const Command& command) {
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString(command.Program), arguments);
    if (!process.waitForStarted())
        throw Failure(command, process.error() == QProcess::FailedToStart
                                   ? "is not installed or cannot be run"
                                   : "could not be started");
    process.closeWriteChannel();
    if (!process.waitForFinished(CommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw Failure(command, "did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw Failure(command, "crashed");
    if (process.exitCode() != 0) {
        const QString complaint = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Failure(command, complaint.isEmpty()
                                   ? QString("failed with code %1").arg(process.exitCode())
                                   : "failed: " + complaint);
    }
    return process.readAllStandardOutput().toStdString();
}

} // namespace dayvane::wallpaper
