#pragma once

#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/render_service.h"

#include <QLocalServer>
#include <QObject>
#include <QPointer>

#include <deque>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

class QLocalSocket;

namespace dayvane::wallpaper::live {

// Draws the pages that runs of the companion ask for with the live page's engine, already
// running, one at a time, for the session's own user alone (render_service.h says how they ask).
class RenderServer final : public QObject {
    Q_OBJECT

public:
    // Draws with `engine`, the live page's own.
    explicit RenderServer(const render::ResidentEngine& engine, QObject* parent = nullptr);
    ~RenderServer() override;
    Q_DISABLE_COPY_MOVE(RenderServer)

    // Listens at `path`. Raises std::runtime_error where another live page answers there, or
    // the socket cannot be made.
    void Listen(const std::filesystem::path& path);

    // Lets go of the last drawing kept: a run that asks for it again while it is kept, the page
    // and every file it read unchanged, is given it without a drawing of its own.
    void Forget();

signals:
    // A page was drawn, or refused, for a run.
    void Served(const QString& page, bool drawn);

private:
    struct Asked {
        QPointer<QLocalSocket> Socket;
        render::RenderRequest Request;
    };

    // A drawing, what it was asked, and what each file the page read held: its content where it
    // is small, else its size, time and inode.
    struct Drawn {
        render::RenderRequest Request;
        std::vector<std::pair<QString, QByteArray>> Read;
        QByteArray Answer;
    };
    static QByteArray Stamp(const QString& file);

    void Accept();
    void Read(QLocalSocket* socket);
    void Next();

    render::ResidentEngine engine_;
    QLocalServer server_;
    std::filesystem::path path_;
    std::deque<Asked> waiting_;
    bool drawing_ = false;
    std::optional<Drawn> last_;
};

} // namespace dayvane::wallpaper::live
