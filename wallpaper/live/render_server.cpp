/*
 * Serves render requests over a local socket, each connection carrying one request: four bytes of
 * length, then the message. Accept admits connections of the same user, Read gathers a whole
 * request and queues it, and Next answers the queue from the front, either with the drawing kept
 * from before or with a new one from the engine. The drawing flag keeps renders from overlapping,
 * since the engine's wait runs an event loop in which Accept and Read can be called again. Listen
 * must succeed before anything arrives.
 */
#include "wallpaper/live/render_server.h"

#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/unattended_page.h"
#include "wallpaper/session/session_probe.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>

namespace dayvane::wallpaper::live {

namespace {

Q_LOGGING_CATEGORY(serverLog, "dayvane.live.render")

// A run sends its request at once: one that says nothing for this long is let go.
constexpr int RequestTimeoutMs = 5000;

// The length of the message that begins `bytes`, once its four bytes are there.
std::optional<std::size_t> Length(const QByteArray& bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    // Unsigned, or a byte of 0x80 and above would turn negative and spoil the sum. The lowest byte
    // comes first: 0x10 0x02 0x00 0x00 is 16 + 2 * 256 = 528.
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    return raw[0] | std::size_t{raw[1]} << 8 | std::size_t{raw[2]} << 16 |
           std::size_t{raw[3]} << 24;
}

} // namespace

RenderServer::RenderServer(const render::ResidentEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &RenderServer::Accept);
}

RenderServer::~RenderServer() {
    server_.close();
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove(path_, ignored);
}

void RenderServer::Listen(const std::filesystem::path& path) {
    if (path.empty())
        throw std::runtime_error("The live page needs the user's runtime folder "
                                 "(XDG_RUNTIME_DIR), which is not set.");
    if (session::LocalSocketAnswers(path.string()))
        throw std::runtime_error("The page is live on the desktop already.");
    // What a live page that ended without tidying left.
    std::error_code ignored;
    // Only after the probe above found nobody answering: removing the socket of a running page
    // would cut it off from new runs.
    std::filesystem::remove(path, ignored);
    if (!server_.listen(QString::fromStdString(path.string())))
        throw std::runtime_error("The live page cannot listen at " + path.string() + ": " +
                                 server_.errorString().toStdString());
    // Set only once listening has worked, so the destructor never removes a socket file that this
    // server did not make.
    path_ = path;
}

void RenderServer::Forget() {
    last_.reset();
}

QByteArray RenderServer::Stamp(const QString& file) {
    // A page and its small files are compared by what they hold: the month's page is written
    // anew by each refresh, the same.
    constexpr qint64 ByContent = 1024 * 1024;
    QFile read(file);
    const QFileInfo info(file);
    // A missing file has a stamp too, so a drawing made without it no longer matches once the file
    // appears.
    if (!info.isFile())
        return info.exists() ? "not a file" : "missing";
    if (info.size() <= ByContent && read.open(QIODevice::ReadOnly))
        return QCryptographicHash::hash(read.read(ByContent + 1), QCryptographicHash::Sha256);
    struct stat status {};
    if (stat(QFile::encodeName(file).constData(), &status) != 0)
        return "unreadable";
    // The nanoseconds tell apart two writes within one second, and the inode a file replaced by
    // another of the same size and time.
    return QByteArray::number(static_cast<qint64>(status.st_size)) + "/" +
           QByteArray::number(static_cast<qint64>(status.st_mtim.tv_sec)) + "." +
           QByteArray::number(static_cast<qint64>(status.st_mtim.tv_nsec)) + "/" +
           QByteArray::number(static_cast<quint64>(status.st_ino));
}

void RenderServer::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!render::PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
            qCDebug(serverLog) << "refused a connection of another user";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // The socket is the timer's context, so a connection deleted earlier takes its timer with
        // it.
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] {
            if (socket->property("asked").isNull())
                socket->abort();
        });
    }
}

void RenderServer::Read(QLocalSocket* socket) {
    if (!socket->property("asked").isNull())
        return; // one request a connection
    // Peeking leaves a partial request in the socket, to be looked at again from its start when
    // more arrives. A message of 10 bytes is taken once 14 are there.
    const QByteArray bytes = socket->peek(4 + render::MaxRequestBytes + 1);
    const std::optional<std::size_t> length = Length(bytes);
    if (length && *length > render::MaxRequestBytes) {
        socket->abort();
        return;
    }
    if (!length || static_cast<std::size_t>(bytes.size()) < 4 + *length)
        return; // more is on its way
    socket->read(static_cast<qint64>(4 + *length));
    socket->setProperty("asked", true);
    const std::optional<render::RenderRequest> request =
        render::DecodeRequest(bytes.mid(4, static_cast<qsizetype>(*length)));
    if (!request) {
        socket->write(render::EncodeRefusal("The live page was asked for a render it cannot make"));
        socket->disconnectFromServer();
        return;
    }
    waiting_.push_back({socket, *request});
    Next();
}

// One render at a time: a render waits on the engine in an event loop of its own, in which the
// next request may come.
void RenderServer::Next() {
    if (drawing_ || waiting_.empty())
        return;
    drawing_ = true;
    // A copy, because the entry leaves the queue here and requests that come during the render add
    // to it.
    const Asked asked = waiting_.front();
    waiting_.pop_front();
    const render::RenderRequest& request = asked.Request;
    QByteArray answer;
    bool drawn = false;
    const bool kept = last_ && last_->Request == request &&
                      std::ranges::all_of(last_->Read, [](const auto& read) {
                          return Stamp(read.first) == read.second;
                      });
    if (kept) {
        answer = last_->Answer;
        drawn = true;
    } else {
        // Dropped before drawing, so a render that fails leaves nothing kept.
        last_.reset();
        try {
            // Clears the files noted before this render; the call after it then gives those this
            // page asked for.
            engine_.Files.TakeAsked();
            answer = render::EncodeAnswer(render::RenderResident(
                engine_, request.Page, request.Canvases, request.Today, request.Finishing));
            drawn = true;
            Drawn made{request, {}, answer};
            for (const QString& file : engine_.Files.TakeAsked())
                made.Read.emplace_back(file, Stamp(file));
            last_ = std::move(made);
        } catch (const std::exception& error) {
            answer = render::EncodeRefusal(QString::fromStdString(error.what()));
        }
    }
    qCDebug(serverLog) << (kept ? "gave the drawing kept of" : "drew") << request.Page << drawn;
    // Null if the run hung up while waiting; its drawing is still kept for the next one.
    if (asked.Socket) {
        asked.Socket->write(answer);
        asked.Socket->disconnectFromServer();
    }
    emit Served(asked.Request.Page, drawn);
    drawing_ = false;
    // Through the event loop rather than a direct call, so a long queue does not deepen the stack.
    QTimer::singleShot(0, this, &RenderServer::Next);
}

} // namespace dayvane::wallpaper::live
