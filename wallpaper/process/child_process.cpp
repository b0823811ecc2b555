/*
 * Runs outside tools and turns their failures into one readable message. RunCommand starts a tool
 * through IsolateChildren, waits up to ToolDeadline and, on an overrun, calls KillGroup, which
 * relies on the process group IsolateChildren made. A nonzero exit code is explained from the
 * error output first, then from standard output, and by the bare code when both are empty.
 */
#include "wallpaper/process/child_process.h"

#include "platform/environment.h"
#include "wallpaper/protocol/protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dayvane::wallpaper::process {

namespace {

Q_LOGGING_CATEGORY(processLog, "dayvane.process")

CommandFailure Failure(const Command& command, const QString& why, bool refused = true) {
    return CommandFailure(command.Program + " " + why.toStdString(), refused);
}

// What a tool said on its error output, as words: the time, level and source-line marks its log
// lines start with ("00:00:00.145 [ERROR] [swaymsg/main.c:419] ", "(EE) ") taken off, its lines
// joined, and no more of it than a status line holds.
QString Readable(const QString& said) {
    // The pattern is anchored at the start and repeats, so a time followed by two bracketed marks
    // goes in one match, while brackets later in the line stay.
    static const QRegularExpression marks(
        R"(^(?:\d{1,2}:\d{2}:\d{2}(?:\.\d+)?\s*|\[[^\]]*\]\s*|\([A-Z]{2}\)\s*)+)");
    QStringList words;
    for (QString line : said.split('\n')) {
        line = line.remove(marks).trimmed();
        if (!line.isEmpty())
            words << line;
    }
    QString text = words.join("; ");
    constexpr qsizetype Most = 400;
    if (text.size() > Most) {
        // Searching back from index 400 ends the text at a whole word; a single unbroken word is
        // cut at 400 characters instead.
        const qsizetype cut = text.lastIndexOf(' ', Most);
        text = text.left(cut > 0 ? cut : Most) + "\u2026";
    }
    return text;
}

// What a tool that says nothing on its error output printed on its output instead: swaymsg
// answers with JSON, each command's result an object whose "error" says what went wrong.
QString ComplaintOnOutput(const QByteArray& output) {
    const QJsonDocument answer = QJsonDocument::fromJson(output);
    if (answer.isNull())
        return Readable(QString::fromLocal8Bit(output));
    QStringList errors;
    // A lone object is wrapped in an array so that both shapes share one loop. Results without an
    // "error" text add nothing, and if none has one, the empty answer makes RunCommand report the
    // exit code.
    for (const QJsonValue& result :
         answer.isArray() ? answer.array() : QJsonArray{answer.object()}) {
        if (const QString error = result.toObject().value("error").toString(); !error.isEmpty())
            errors << error;
    }
    return Readable(errors.join('\n'));
}

} // namespace

void IsolateChildren(QProcess& process) {
    process.setChildProcessModifier([] {
        // Runs in the child between fork and exec. The new group's id equals the child's process
        // id, which is what KillGroup negates.
        setpgid(0, 0);
        // Descriptors are marked to close at exec rather than closed here, so those QProcess still
        // needs until then keep working. Where the kernel refuses the call, the loop marks them
        // one by one.
        if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last; ++fd)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    });
}

void KillGroup(QProcess& process) {
    // A process that is not running has id 0, and signalling a negated 0 would hit our own group.
    if (process.processId() > 0)
        kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    process.kill();
}

std::chrono::milliseconds ToolDeadline() {
    const std::optional<std::string> given =
        platform::ProcessVariable("DAYVANE_WALLPAPER_TOOL_TIMEOUT");
    // Text that is no number reads as 0, so "abc", "0" and "5000" all give the protocol's 30
    // seconds, while "90" gives 90000 ms.
    const int seconds = given ? std::atoi(given->c_str()) : 0;
    if (seconds > 0 && seconds <= 3600)
        return std::chrono::seconds(seconds);
    return protocol::ToolDeadline;
}

std::string RunCommand(const Command& command) {
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << QString::fromStdString(argument);
    QProcess process;
    IsolateChildren(process);
    qCDebug(processLog) << "running" << command.Program.c_str() << arguments;
    process.start(QString::fromStdString(command.Program), arguments);
    if (!process.waitForStarted())
        throw Failure(command, process.error() == QProcess::FailedToStart
                                   ? "is not installed or cannot be run"
                                   : "could not be started");
    // A tool that reads its standard input meets the end of it at once instead of waiting there
    // until the deadline.
    process.closeWriteChannel();
    if (!process.waitForFinished(static_cast<int>(ToolDeadline().count()))) {
        KillGroup(process);
        process.waitForFinished(); // killed: it ends at once
        throw Failure(command, "did not finish in time and was stopped", false);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw Failure(command, "crashed", false);
    qCDebug(processLog) << command.Program.c_str() << "ended with code" << process.exitCode();
    if (process.exitCode() != 0) {
        QString complaint = Readable(QString::fromLocal8Bit(process.readAllStandardError()));
        if (complaint.isEmpty())
            complaint = ComplaintOnOutput(process.readAllStandardOutput());
        throw Failure(command, complaint.isEmpty()
                                   ? QString("failed with code %1").arg(process.exitCode())
                                   : "failed: " + complaint);
    }
    return process.readAllStandardOutput().toStdString();
}

} // namespace dayvane::wallpaper::process
