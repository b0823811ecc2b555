/*
 * Turns renders into messages on a local stream socket and back, and plays the asking side.
 * EncodeRequest and DecodeRequest mirror each other, as do EncodeAnswer and the reading half of
 * RenderThroughLive: a JSON header first, then one message of raw pixels per image in the header's
 * order. RenderThroughLive checks the socket file and its owner, connects, checks the peer's user,
 * and then sends and receives through one Connection under a single deadline. It ends in a
 * rendering, in nothing so that the caller can draw for itself, or in an exception on a refusal or
 * a timeout.
 */
#include "wallpaper/render/render_service.h"

#include "wallpaper/screens/screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::wallpaper::render {

namespace {

Q_LOGGING_CATEGORY(serviceLog, "dayvane.render.live")

// The answer's header is small: the images' pixels come apart.
constexpr std::size_t MaxAnswerBytes = 1024 * 1024;

// DecodeRequest reads these by position, so the order here is part of the protocol.
QJsonArray CanvasArray(const Canvas& canvas) {
    return {canvas.Size.width(), canvas.Size.height(), canvas.Scale};
}

// One image's pixels as the grab holds them, and what says how to read them.
QJsonArray ImageHeader(const QImage& image) {
    // RenderThroughLive reads these five by index. The line length goes along because rows may be
    // padded, and the pixel message keeps that padding.
    return {image.width(), image.height(), static_cast<qint64>(image.bytesPerLine()),
            static_cast<int>(image.format()), image.devicePixelRatio()};
}

// Owns one socket and moves whole messages over it. Callers pass a fixed end time rather than a
// duration, so several messages in a row share one limit. Each transfer waits in Ready, moves what
// the socket takes or gives, and repeats until nothing is left.
class Connection {
public:
    explicit Connection(int fd) : Fd(fd) {}
    ~Connection() {
        // A failed socket() leaves -1 here, and there is nothing to close.
        if (Fd >= 0)
            close(Fd);
    }
    // A copy would close the same descriptor twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whole or not at all, before the deadline.
    bool Send(const QByteArray& bytes, std::chrono::steady_clock::time_point end) {
        const char* at = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            if (!Ready(POLLOUT, end))
                return false;
            // Without MSG_NOSIGNAL, writing to an end that has closed would raise SIGPIPE and by
            // default end the process; with it, send fails and this returns false.
            const ssize_t sent = send(Fd, at, left, MSG_NOSIGNAL);
            // Neither is a failure. Going round again passes through Ready, which checks the
            // deadline, so retrying cannot go on for ever.
            if (sent < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (sent <= 0)
                return false;
            at += sent;
            left -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    // One message of at most `most` bytes; nothing where the other end goes or the time is up.
    std::optional<QByteArray> Receive(std::size_t most, std::chrono::steady_clock::time_point end) {
        QByteArray length(4, '\0');
        if (!Fill(length.data(), 4, end))
            return std::nullopt;
        // Read as unsigned, or a byte of 0x80 and above would be negative and spoil the sum. The
        // bytes 2c 01 00 00 give 0x2c + (1 << 8) = 300.
        const auto* raw = reinterpret_cast<const unsigned char*>(length.constData());
        const std::size_t size = raw[0] | std::size_t{raw[1]} << 8 | std::size_t{raw[2]} << 16 |
                                 std::size_t{raw[3]} << 24;
        // Checked before the buffer is made, so the other end's length cannot make this side
        // allocate more than `most`.
        if (size > most)
            return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (!Fill(bytes.data(), size, end))
            return std::nullopt;
        return bytes;
    }

    // Public because RenderThroughLive connects it and checks the peer before any message goes.
    int Fd;
    // The last Send or Receive failed for want of time, not because the other end went.
    bool TimedOut = false;

private:
    // Waits until the socket can be used or the time is up, and sets TimedOut afresh on each call.
    // A hang-up also counts as ready: the send or recv that follows then reports it.
    bool Ready(short events, std::chrono::steady_clock::time_point end) {
        for (;;) {
            // Worked out again on each pass, so that a wait broken by a signal does not start its
            // time over. It is cut to whole milliseconds: less than one left counts as none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            TimedOut = left.count() <= 0;
            if (TimedOut)
                return false;
            pollfd wanted{Fd, events, 0};
            const int ready = poll(&wanted, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            TimedOut = ready == 0;
            return ready > 0;
        }
    }

    bool Fill(char* into, std::size_t size, std::chrono::steady_clock::time_point end) {
        while (size > 0) {
            if (!Ready(POLLIN, end))
                return false;
            const ssize_t read = recv(Fd, into, size, 0);
            if (read < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Zero means that the other end closed. TimedOut is false by then, since Ready has
            // just succeeded, which is how a caller tells the two apart.
            if (read <= 0)
                return false;
            into += read;
            size -= static_cast<std::size_t>(read);
        }
        return true;
    }
};

QJsonArray MarkedDays(const QList<int>& days) {
    QJsonArray marked;
    for (const int day : days)
        marked.append(day);
    return marked;
}

// Days of a month, each once at most.
bool ReadMarkedDays(const QJsonArray& marked, QList<int>& days) {
    for (const QJsonValue& value : marked) {
        const int day = value.toInt(0);
        // One bad entry refuses the whole request: 15 passes, while 32, 15.5 and the text "15" do
        // not. A list that is absent reads as empty and passes.
        if (!value.isDouble() || day < 1 || day > 31 || value.toDouble() != day ||
            days.size() >= 31)
            return false;
        days.append(day);
    }
    return true;
}

// Puts the length before the bytes, lowest byte first whatever the machine's own order: 300 is
// 0x12c and goes as 2c 01 00 00. Connection::Receive undoes it.
QByteArray Framed(const QByteArray& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    QByteArray framed(4, '\0');
    for (int n = 0; n < 4; ++n)
        framed[n] = static_cast<char>((size >> (8 * n)) & 0xff);
    return framed + bytes;
}

} // namespace

std::filesystem::path LiveSocketPath(const platform::Environment& environment) {
    const std::string runtime = environment.Variable("XDG_RUNTIME_DIR").value_or("");
    // Unset or relative gives an empty path, which RenderThroughLive takes as no live page.
    if (!runtime.starts_with('/'))
        return {};
    return std::filesystem::path(runtime) / "dayvane-live";
}

QByteArray EncodeRequest(const RenderRequest& request) {
    QJsonArray canvases;
    for (const Canvas& canvas : request.Canvases)
        canvases.append(CanvasArray(canvas));
    const QJsonObject asked{{"page", request.Page},
                            {"canvases", canvases},
                            {"today", request.Today.toString(Qt::ISODate)},
                            {"cover", request.Finishing.Cover},
                            {"showToday", request.Finishing.ShowToday},
                            {"readable", request.Finishing.ReadableText},
                            {"marked", MarkedDays(request.Finishing.MarkedDays)}};
    return Framed(QJsonDocument(asked).toJson(QJsonDocument::Compact));
}

// Takes the message without its four length bytes. The three switches count as on where they are
// absent; the page, the day and the canvases have no such default, and lacking one refuses the
// request.
std::optional<RenderRequest> DecodeRequest(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject asked = document.object();
    RenderRequest request;
    request.Page = asked["page"].toString();
    request.Today = QDate::fromString(asked["today"].toString(), Qt::ISODate);
    // This replaces the whole of Finishing, so the marked days must be read after it.
    request.Finishing = {asked["cover"].toBool(true), asked["showToday"].toBool(true),
                         asked["readable"].toBool(true)};
    if (!ReadMarkedDays(asked["marked"].toArray(), request.Finishing.MarkedDays))
        return std::nullopt;
    const QJsonArray canvases = asked["canvases"].toArray();
    if (!request.Page.startsWith('/') || request.Page.contains('\0') || !request.Today.isValid() ||
        canvases.isEmpty() || static_cast<std::size_t>(canvases.size()) > screens::MaxScreens)
        return std::nullopt;
    for (const QJsonValue& value : canvases) {
        const QJsonArray canvas = value.toArray();
        // Reading before the count is checked does no harm: past its end a const QJsonArray gives
        // an undefined value, which reads as 0.
        const int width = canvas[0].toInt();
        const int height = canvas[1].toInt();
        const double scale = canvas[2].toDouble();
        if (canvas.size() != 3 || screens::SizeProblem(width, height, scale))
            return std::nullopt;
        request.Canvases.push_back({QSize(width, height), scale});
    }
    return request;
}

QByteArray EncodeAnswer(const Rendering& rendering) {
    QJsonArray images;
    for (const QImage& image : rendering.Images)
        images.append(ImageHeader(image));
    const QJsonObject answer{{"images", images},
                             {"notForThisMonth", rendering.NotForThisMonth},
                             {"leftOut", QJsonArray::fromStringList(rendering.LeftOut)},
                             {"messageLeftOut", rendering.MessageLeftOut}};
    QByteArray bytes = Framed(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    // In the header's order, since a pixel message carries nothing that says whose it is. Each is
    // the line length times the height: 1920 by 1080 without padding is 7680 * 1080 = 8294400
    // bytes.
    for (const QImage& image : rendering.Images)
        bytes += Framed(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                   static_cast<qsizetype>(image.sizeInBytes())));
    return bytes;
}

QByteArray EncodeRefusal(const QString& why) {
    return Framed(QJsonDocument(QJsonObject{{"refused", why}}).toJson(QJsonDocument::Compact));
}

// The kernel supplies the peer's user, not the peer itself. A failed query counts as another user.
bool PeerIsThisUser(int socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == geteuid();
}

std::optional<Rendering> RenderThroughLive(const std::filesystem::path& socket,
                                           const RenderRequest& request,
                                           std::chrono::milliseconds deadline) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link at this path is turned down even where it
    // leads to a socket.
    if (socket.empty() || lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != geteuid())
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing null. copy() writes none; the zeroed address
    // provides it.
    if (socket.string().size() >= sizeof address.sun_path)
        return std::nullopt;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    Connection link(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (link.Fd < 0 ||
        connect(link.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsThisUser(link.Fd)) {
        qCDebug(serviceLog) << "no live page answers at" << socket.c_str();
        return std::nullopt;
    }
    // Set once, so the request, the header and all images together must fit in the deadline.
    const auto end = std::chrono::steady_clock::now() + deadline;
    // An engine that takes the request and hangs would hang a render of this run's own as well:
    // that is said. One that goes before it answers (it crashed) leaves the render to this run.
    const auto broken = [&]() -> std::optional<Rendering> {
        if (link.TimedOut)
            throw std::runtime_error(
                "The page " + request.Page.toStdString() +
                " was not rendered by the live page's engine within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                " seconds");
        qCDebug(serviceLog) << "the live page's engine went before it answered";
        return std::nullopt;
    };
    const std::optional<QByteArray> header =
        link.Send(EncodeRequest(request), end) ? link.Receive(MaxAnswerBytes, end) : std::nullopt;
    if (!header)
        return broken();
    // A header that is not JSON becomes an empty object; it then has no images and fails the count
    // against the canvases below.
    const QJsonObject answer = QJsonDocument::fromJson(*header).object();
    if (answer.contains("refused"))
        throw std::runtime_error(answer["refused"].toString().toStdString());
    Rendering rendering;
    rendering.NotForThisMonth = answer["notForThisMonth"].toBool();
    rendering.MessageLeftOut = answer["messageLeftOut"].toInt();
    for (const QJsonValue& file : answer["leftOut"].toArray())
        rendering.LeftOut << file.toString();
    const QJsonArray images = answer["images"].toArray();
    if (static_cast<std::size_t>(images.size()) != request.Canvases.size())
        return broken();
    for (const QJsonValue& value : images) {
        const QJsonArray image = value.toArray();
        const int width = image[0].toInt();
        const int height = image[1].toInt();
        const qint64 line = image[2].toInteger();
        const auto format = static_cast<QImage::Format>(image[3].toInt());
        // An image no larger than the engine may draw, of 32-bit pixels, its rows padded a
        // little at most.
        if (width <= 0 || height <= 0 || width > screens::MaxDevicePixels ||
            height > screens::MaxDevicePixels || line < width * 4LL || line > width * 4LL + 64 ||
            (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
             format != QImage::Format_ARGB32_Premultiplied))
            return broken();
        const std::optional<QByteArray> pixels =
            link.Receive(static_cast<std::size_t>(line * height), end);
        // The copy below reads every row, so a message shorter than the header promised must stop
        // here.
        if (!pixels || pixels->size() != line * height)
            return broken();
        QImage drawn(width, height, format);
        // Row by row, because QImage chooses its own line length, which may differ from the
        // sender's. The copy also lets the image outlive `pixels`.
        for (int y = 0; y < height; ++y)
            std::memcpy(drawn.scanLine(y), pixels->constData() + line * y,
                        static_cast<std::size_t>(width) * 4);
        drawn.setDevicePixelRatio(image[4].toDouble(1));
        rendering.Images.push_back(std::move(drawn));
    }
    qCDebug(serviceLog) << "drawn by the live page's engine";
    return rendering;
}

} // namespace dayvane::wallpaper::render
