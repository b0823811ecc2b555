#include "testing/xvfb_server.h"

#include <QDeadlineTimer>

#include <sys/resource.h>

namespace dayvane::test {

XvfbServer::XvfbServer(const QString& screen, std::optional<long> addressSpace) {
    if (addressSpace)
        Server.setChildProcessModifier([limit = static_cast<rlim_t>(*addressSpace)] {
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
        });
    // -displayfd has the server pick a free display and say which once it listens; -noreset keeps
    // what the last client to leave retained, as a session's window manager would.
    Server.start("Xvfb",
                 {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", screen});
    QByteArray said;
    for (const QDeadlineTimer deadline(10000); !said.endsWith('\n') && !deadline.hasExpired();) {
        if (!Server.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            Why = Server.state() == QProcess::NotRunning
                      ? "Xvfb ended: " + Server.readAllStandardError().toStdString()
                      : "Xvfb said no display within 10 s";
            return;
        }
        said += Server.readAllStandardOutput();
    }
    if (said.endsWith('\n'))
        Name = ":" + said.trimmed().toStdString();
    else
        Why = "Xvfb said no display within 10 s";
}

XvfbServer::~XvfbServer() {
    Server.terminate();
    if (!Server.waitForFinished(5000))
        Server.kill();
    Server.waitForFinished(5000);
}

} // namespace dayvane::test
