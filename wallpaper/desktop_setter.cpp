#include "wallpaper/desktop_setter.h"

#include "wallpaper/command_runner.h"
#include "wallpaper/event_wait.h"
#include "wallpaper/setter_commands.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QUuid>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
// The portal may show a dialog first; the user gets time to answer it.
constexpr int PortalTimeoutMs = 120000;

// The answer the portal sends to a request's own object once it is done.
class PortalAnswer final : public QObject {
    Q_OBJECT

public:
    std::optional<uint> Code;

public slots:
    void Response(uint code, const QVariantMap&) { Code = code; }
};

QString RequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return QString("%1/request/%2/%3").arg(PortalPath, sender, token);
}

void SetThroughPortal(const QString& image, bool& sent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("There is no session bus to reach the desktop portal on");
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The image " + image.toStdString() + " cannot be opened");

    // Listen before asking, so that a quick answer is not missed.
    const QString token = "dayvane" + QUuid::createUuid().toString(QUuid::Id128);
    PortalAnswer answer;
    bus.connect(PortalService, RequestPath(bus, token), "org.freedesktop.portal.Request",
                "Response", &answer, SLOT(Response(uint, QVariantMap)));
    sent = true;
    const QDBusReply<QDBusObjectPath> reply = bus.call(PortalRequest(file.handle(), token));
    if (!reply.isValid())
        throw std::runtime_error("The desktop portal refused the background: " +
                                 reply.error().message().toStdString());
    if (!WaitUntil([&] { return answer.Code.has_value(); }, PortalTimeoutMs))
        throw std::runtime_error("The desktop portal did not answer");
    if (*answer.Code == 1)
        throw std::runtime_error("Setting the background was cancelled");
    if (*answer.Code != 0)
        throw std::runtime_error("The desktop portal could not set the background");
}

} // namespace

QDBusMessage PortalRequest(int imageFd, const QString& token) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        PortalService, PortalPath, "org.freedesktop.portal.Wallpaper", "SetWallpaperFile");
    const QVariantMap options = {
        {"handle_token", token}, {"show-preview", false}, {"set-on", QString("background")}};
    message << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(imageFd)) << options;
    return message;
}

std::optional<bool> ShowsImage(const Route& route, const QString& image) {
    const std::optional<Command> probe = ProbeCommand(route);
    const std::string probeOutput = probe ? RunCommand(*probe) : std::string();
    const std::vector<Command> commands = ReadBackCommands(route, probeOutput);
    if (commands.empty())
        return std::nullopt;
    for (const Command& command : commands) {
        if (!NamesImage(route, RunCommand(command), image.toStdString()))
            return false;
    }
    return true;
}

void SetBackground(const Route& route, const QString& image) {
    // Once a request or a command is on its way, the desktop may take some of it.
    bool touched = false;
    try {
        if (route.Kind == Desktop::Portal) {
            SetThroughPortal(image, touched);
            return;
        }
        const std::optional<Command> probe = ProbeCommand(route);
        const std::string probeOutput = probe ? RunCommand(*probe) : std::string();
        for (const Command& command : SetCommands(route, image.toStdString(), probeOutput)) {
            try {
                RunCommand(command);
            } catch (const CommandFailure& failure) {
                throw SetFailure(failure.what(), touched || !failure.Refused());
            }
            touched = true;
        }
    } catch (const SetFailure&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw SetFailure(error.what(), touched);
    }
}

} // namespace dayvane::wallpaper

#include "desktop_setter.moc"
