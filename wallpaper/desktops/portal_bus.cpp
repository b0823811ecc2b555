// The desktop portal's half of setting a background: its D-Bus request, and the answer it sends
// once the user and the desktop are done with it.
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace dayvane::wallpaper::desktops {

namespace {

constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";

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

} // namespace

// Nothing is on its way to the desktop until the request is sent; after that, it may take it.
void SetThroughPortal(const QString& image) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw SetFailure("There is no session bus to reach the desktop portal on", false);
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        throw SetFailure("The image " + image.toStdString() + " cannot be opened", false);

    // Listen before asking, so that a quick answer is not missed.
    const QString token = "dayvane" + QUuid::createUuid().toString(QUuid::Id128);
    PortalAnswer answer;
    bus.connect(PortalService, RequestPath(bus, token), "org.freedesktop.portal.Request",
                "Response", &answer, SLOT(Response(uint, QVariantMap)));
    const QDBusReply<QDBusObjectPath> reply = bus.call(PortalRequest(file.handle(), token));
    if (!reply.isValid())
        throw SetFailure("The desktop portal refused the background: " +
                             reply.error().message().toStdString(),
                         true);
    const auto waited = std::chrono::milliseconds(protocol::PortalDeadline).count();
    if (!process::WaitUntil([&] { return answer.Code.has_value(); }, static_cast<int>(waited)))
        throw SetFailure("The desktop portal did not answer", true);
    if (*answer.Code == 1)
        throw SetFailure("Setting the background was cancelled", true);
    if (*answer.Code != 0)
        throw SetFailure("The desktop portal could not set the background", true);
}

QDBusMessage PortalRequest(int imageFd, const QString& token) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        PortalService, PortalPath, "org.freedesktop.portal.Wallpaper", "SetWallpaperFile");
    const QVariantMap options = {
        {"handle_token", token}, {"show-preview", false}, {"set-on", QString("background")}};
    message << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(imageFd)) << options;
    return message;
}

} // namespace dayvane::wallpaper::desktops

#include "portal_bus.moc"
