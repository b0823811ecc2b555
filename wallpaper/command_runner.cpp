#include "wallpaper/command_runner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace dayvane::wallpaper {

namespace {

// The desktops' tools answer at once; one that hangs must not hold the run for ever.
constexpr int DefaultTimeoutSeconds = 30;

int TimeoutMs() {
    const char* given = std::getenv("DAYVANE_WALLPAPER_TOOL_TIMEOUT");
    const int seconds = given != nullptr ? std::atoi(given) : 0;
    return (seconds > 0 && seconds <= 3600 ? seconds : DefaultTimeoutSeconds) * 1000;
}

CommandFailure Failure(const Command& command, const QString& why, bool refused = true) {
    return CommandFailure(command.Program + " " + why.toStdString(), refused);
}

// In the tool's process, before it starts: a process group of its own, so that a tool that
// hangs goes with everything it started, and none of our descriptors (the engine's sockets and
// memory) past standard input, output and error.
void IsolateTool() {
    setpgid(0, 0);
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void KillGroup(QProcess& process) {
    if (process.processId() > 0)
        kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    process.kill();
    process.waitForFinished();
}

} // namespace

std::string RunCommand(const Command& command) {
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << QString::fromStdString(argument);
    QProcess process;
    process.setChildProcessModifier(IsolateTool);
    process.start(QString::fromStdString(command.Program), arguments);
    if (!process.waitForStarted())
        throw Failure(command, process.error() == QProcess::FailedToStart
                                   ? "is not installed or cannot be run"
                                   : "could not be started");
    process.closeWriteChannel();
    if (!process.waitForFinished(TimeoutMs())) {
        KillGroup(process);
        throw Failure(command, "did not finish in time and was stopped", false);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw Failure(command, "crashed", false);
    if (process.exitCode() != 0) {
        const QString complaint = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Failure(command, complaint.isEmpty()
                                   ? QString("failed with code %1").arg(process.exitCode())
                                   : "failed: " + complaint);
    }
    return process.readAllStandardOutput().toStdString();
}

} // namespace dayvane::wallpaper
