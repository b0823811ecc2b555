// A render asked of the engine that the live page keeps running, over a local socket of the
// session's user: a run that finds it there draws through it instead of starting an engine of its
// own. What is said both ways, and the asking side.
#pragma once

#include "platform/environment.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/page_scripts.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace dayvane::wallpaper::render {

// Where the live page listens: in the user's runtime folder, which no one else may enter; empty
// where there is none.
std::filesystem::path LiveSocketPath(const platform::Environment& environment);

struct RenderRequest {
    QString Page;
    std::vector<Canvas> Canvases;
    QDate Today;
    Finish Finishing;

    bool operator==(const RenderRequest&) const = default;
};

// Each message goes as its length, four bytes in little-endian order, and its bytes. A request
// is small; an answer holds each image's pixels as they are.
constexpr std::size_t MaxRequestBytes = 64 * 1024;

QByteArray EncodeRequest(const RenderRequest& request);
// Nothing for what is not a request this program would make: a page that is no absolute path,
// no canvas or more than a desktop has, a size or scale that cannot be drawn, no day.
std::optional<RenderRequest> DecodeRequest(const QByteArray& bytes);

// The answer: the rendering, or the sentence that says why there is none; its images' pixels
// follow it, one message each.
QByteArray EncodeAnswer(const Rendering& rendering);
QByteArray EncodeRefusal(const QString& why);

// Whether the process at the other end of a connected local socket runs as this one's user.
bool PeerIsThisUser(int socket);

// Renders through the live page's engine at `socket`: nothing where none answers there, or its
// answer breaks off (the caller then renders itself); raises std::runtime_error where it answers
// that the page cannot be drawn, as RenderPage would.
std::optional<Rendering> RenderThroughLive(const std::filesystem::path& socket,
                                           const RenderRequest& request,
                                           std::chrono::milliseconds deadline);

} // namespace dayvane::wallpaper::render
