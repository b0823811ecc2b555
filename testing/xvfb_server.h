// An Xvfb of a test's own, on the first display number free, gone with the object.
#pragma once

#include <QProcess>
#include <QString>

#include <optional>
#include <string>

namespace dayvane::test {

class XvfbServer {
public:
    // `screen` as Xvfb takes it (WIDTHxHEIGHTxDEPTH); `addressSpace`, in bytes, bounds the
    // server's memory, so that a test can have it run out.
    explicit XvfbServer(const QString& screen, std::optional<long> addressSpace = std::nullopt);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty where the server did not start (the reason is in Failure()).
    const std::string& Display() const { return Name; }
    const std::string& Failure() const { return Why; }

private:
    QProcess Server;
    std::string Name;
    std::string Why;
};

} // namespace dayvane::test
