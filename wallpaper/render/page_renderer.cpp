#include "wallpaper/render/page_renderer.h"

#include "calendar/page_format.h"
#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace dayvane::wallpaper::render {

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int PaintTimeoutMs = 10000;
constexpr int RefusalGraceMs = 500;
// The engine's bounds on how much larger or smaller it draws a page.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 5;
// The whole render, and the engine's teardown after it: past these the program ends itself.
constexpr std::chrono::seconds RenderDeadline = protocol::RenderDeadline;
constexpr std::chrono::seconds TeardownDeadline = protocol::EngineTeardownDeadline;

// A colour no page of ours paints in its top left pixel, shown there from the page's first
// paint and taken away once the page is loaded: once a grab has shown it, the page's paints
// arrive; once it is gone again, the grab holds the loaded page alone.
constexpr QRgb Marker = qRgb(1, 254, 3);

// Adds the marker as soon as the document has a root element, out of the page script's sight.
QString MarkerScript() {
    return QString(R"((function add() {
  const root = document.documentElement;
  if (!root) {
    new MutationObserver((records, observer) => {
      observer.disconnect();
      add();
    }).observe(document, {childList: true});
    return;
  }
  const marker = document.createElement('div');
  marker.id = 'dayvane-marker';
  marker.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;' +
                         'z-index:2147483647;background:#%1';
  root.appendChild(marker);
})();)")
        .arg(Marker & 0xFFFFFF, 6, 16, QChar('0'));
}

constexpr const char* ShowTodaysMessage = R"((function () {
  const today = document.getElementById('d' + new Date().getDate());
  if (today && today.getAttribute('onmouseover'))
    today.dispatchEvent(new MouseEvent('mouseover'));
})();
)";

// Every text of the picture outlined in the shade, black or white, that stands further from its
// colour: whatever is behind, the text meets its outline at a contrast of at least 4.5:1 (the
// better of black and white is never below 4.58:1). Layout is not changed.
constexpr const char* OutlineTexts = R"((function () {
  const luminance = rgb => {
    const [r, g, b] = rgb.map(c => {
      c /= 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  for (const element of document.body ? document.body.querySelectorAll('*') : []) {
    const hasText = Array.from(element.childNodes)
                        .some(node => node.nodeType === Node.TEXT_NODE && node.data.trim());
    if (!hasText)
      continue;
    const rgb = (getComputedStyle(element).color.match(/\d+(\.\d+)?/g) || []).slice(0, 3).map(Number);
    if (rgb.length < 3)
      continue;
    const light = luminance(rgb);
    const shade = (light + 0.05) / 0.05 >= 1.05 / (light + 0.05) ? '#000' : '#fff';
    const rings = [];
    for (let x = -2; x <= 2; ++x)
      for (let y = -2; y <= 2; ++y)
        if (x || y)
          rings.push(x + 'px ' + y + 'px 0 ' + shade);
    element.style.textShadow = rings.join(',');
  }
})();
)";

// Today's message, once shown, never runs off the picture: its lines that end below the bottom
// edge go, and a last line "+N more" counts them, with those an earlier bound left out. A word
// too long for the panel is broken. Gives the N, or 0 where all fits. The picture's alone: the
// page's file is not touched.
constexpr const char* FitTodaysMessage = R"((function () {
  const panel = document.getElementById('s' + new Date().getDate());
  if (!panel || getComputedStyle(panel).display === 'none')
    return 0;
  panel.style.overflowWrap = 'anywhere';
  const text = panel.querySelector('center') || panel;
  const bottom = () => {
    const range = document.createRange();
    range.selectNodeContents(text);
    return range.getBoundingClientRect().bottom;
  };
  if (bottom() <= window.innerHeight)
    return 0;
  const lines = text.innerHTML.split(/<br\s*\/?>/i);
  if (lines.length && lines[lines.length - 1].trim() === '')
    lines.pop();
  const counted = lines.length ? /^\+(\d+) more$/.exec(lines[lines.length - 1].trim()) : null;
  let more = 0;
  if (counted) {
    more = parseInt(counted[1], 10);
    lines.pop();
  }
  do {
    lines.pop();
    ++more;
    text.innerHTML = lines.map(line => line + '<br>').join('') + '+' + more + ' more<br>';
  } while (lines.length && bottom() > window.innerHeight);
  return more;
})())";

void AddScript(QWebEnginePage& page, const QString& source, QWebEngineScript::ScriptWorldId world) {
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setSourceCode(source);
    page.scripts().insert(script);
}

// The page may read regular files and folders of this computer and nothing else: a pipe or a
// device would hold the engine's worker for ever, and nothing is fetched from elsewhere.
class LocalFilesOnly final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& request) override {
        const QUrl url = request.requestUrl();
        if (url.scheme() == "data")
            return;
        if (!url.isLocalFile()) {
            request.block(true);
            return;
        }
        struct stat status {};
        const QString path = url.toLocalFile();
        if (stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
            !S_ISDIR(status.st_mode)) {
            request.block(true);
            const std::lock_guard lock(mutex_);
            if (!leftOut_.contains(path))
                leftOut_ << path;
        }
    }

    // The files the page asked for that are neither regular files nor folders.
    QStringList LeftOut() {
        const std::lock_guard lock(mutex_);
        return leftOut_;
    }

private:
    std::mutex mutex_;
    QStringList leftOut_;
};

// The page's script must never wait for a user: its alerts are noted, not shown. It stays on
// its own address and in its window; trying to leave either ends the render.
class UnattendedPage final : public QWebEnginePage {
public:
    UnattendedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::windowCloseRequested, this,
                [this] { refusal_ = "closed itself"; });
    }

    // The one address the page may show.
    void StayAt(const QUrl& address) { address_ = address; }
    bool SawWrongMonth() const { return sawWrongMonth_; }
    // Why the page cannot be rendered as it is, once it has tried something it may not.
    const QString& Refusal() const { return refusal_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) == address_)
            return true;
        refusal_ = "tried to open another address, " + url.toDisplayString();
        return false;
    }

    void javaScriptAlert(const QUrl&, const QString& message) override {
        sawWrongMonth_ = sawWrongMonth_ || message.toStdString() == calendar::page::WrongMonthAlert;
    }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    QUrl address_;
    QString refusal_;
    bool sawWrongMonth_ = false;
};

// A script that makes the page's clock read noon of `day`.
QString ClockScript(QDate day) {
    return QString(R"((() => {
  const RealDate = Date;
  const fixed = new RealDate(%1, %2, %3, 12).getTime();
  function FixedDate(...args) {
    if (!new.target) return new RealDate(fixed).toString();
    return args.length ? new RealDate(...args) : new RealDate(fixed);
  }
  FixedDate.prototype = RealDate.prototype;
  FixedDate.now = () => fixed;
  FixedDate.parse = RealDate.parse;
  FixedDate.UTC = RealDate.UTC;
  Date = FixedDate;
})();)")
        .arg(day.year())
        .arg(day.month() - 1)
        .arg(day.day());
}

void SetUnattended(QWebEngineSettings& settings) {
    settings.setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings.setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

// A grab that holds one colour only has lost the page on the way.
bool IsBlank(const QImage& image) {
    // The grab has 32 bits to a pixel: read as it is, not through a converted copy.
    if (image.depth() != 32)
        return IsBlank(image.convertToFormat(QImage::Format_RGB32));
    const auto first = *reinterpret_cast<const quint32*>(image.constScanLine(0));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(),
                         [first](quint32 pixel) { return pixel == first; }))
            return false;
    }
    return true;
}

} // namespace

Rendering RenderPage(const std::function<QString()>& source, const std::vector<Canvas>& canvases,
                     std::optional<QDate> today, bool showToday, bool readableText) {
    // Made first, so that it outlasts the engine's teardown.
    process::Deadline deadline(RenderDeadline, "The page could not be rendered within " +
                                                   std::to_string(RenderDeadline.count()) +
                                                   " seconds");

    // Off the record: rendering leaves no cache or cookies behind. It outlives the view, whose
    // page must go first.
    LocalFilesOnly localFilesOnly;
    QWebEngineProfile profile;
    profile.setUrlRequestInterceptor(&localFilesOnly);
    QWebEngineView view;
    auto* webPage = new UnattendedPage(&profile, &view);
    view.setPage(webPage);
    SetUnattended(*webPage->settings());
    if (today)
        AddScript(*webPage, ClockScript(*today), QWebEngineScript::MainWorld);
    AddScript(*webPage, MarkerScript(), QWebEngineScript::ApplicationWorld);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    if (!canvases.empty())
        view.resize(canvases.front().Size);
    view.show();

    // The engine is up: the page may be waited for now. Writing it reads the calendars, which
    // have time of their own.
    deadline.Restart(protocol::CalendarsDeadline + RenderDeadline,
                     "The page could not be written within " +
                         std::to_string((protocol::CalendarsDeadline + RenderDeadline).count()) +
                         " seconds");
    const QString page = source();
    const QFileInfo file(page);
    if (!file.isFile() || !file.isReadable())
        throw std::runtime_error("The page " + page.toStdString() + " cannot be read");
    const std::string named = "The page " + page.toStdString();
    const auto failure = [&](const std::string& why) {
        deadline.Restart(TeardownDeadline, named + " " + why);
        return std::runtime_error(named + " " + why);
    };
    const QUrl address = QUrl::fromLocalFile(file.absoluteFilePath());
    webPage->StayAt(address);

    // Each wait ends early once the page has tried what it may not.
    const auto waitFor = [&](const std::function<bool()>& done, int timeoutMs) {
        const bool met =
            process::WaitUntil([&] { return !webPage->Refusal().isEmpty() || done(); }, timeoutMs);
        if (!webPage->Refusal().isEmpty())
            throw failure(webPage->Refusal().toStdString());
        return met;
    };
    std::optional<bool> loaded;
    QObject::connect(webPage, &QWebEnginePage::loadFinished, &view, [&](bool ok) { loaded = ok; });
    // One pixel is all the waits need: grabbing the whole view each time would copy it.
    const auto topLeft = [&] { return view.grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0); };
    // The view keeps its own device pixel ratio; a canvas of another scale is drawn zoomed, as
    // the engine draws for a screen of that scale, at the canvas's device pixels.
    const qreal viewScale = view.devicePixelRatioF();

    // Each canvas: the page loaded anew at its size, so that its script and ours lay it out for
    // that screen.
    const auto draw = [&](const Canvas& canvas, int& messageLeftOut) {
        deadline.Restart(RenderDeadline, named + " could not be rendered within " +
                                             std::to_string(RenderDeadline.count()) + " seconds");
        const double zoom = canvas.Scale / viewScale;
        if (zoom < MinZoom || zoom > MaxZoom)
            throw failure("cannot be drawn at a scale of " +
                          QString::number(canvas.Scale).toStdString() + " beside a screen of " +
                          QString::number(viewScale).toStdString());
        view.resize((QSizeF(canvas.Size) * zoom).toSize());
        webPage->setZoomFactor(zoom);

        loaded.reset();
        view.load(address);
        if (!waitFor([&] { return loaded.has_value(); }, LoadTimeoutMs))
            throw failure("did not load in time");
        if (!*loaded) {
            // A page that closes itself or leaves may end its load before the engine says why.
            waitFor([] { return false; }, RefusalGraceMs);
            throw failure("could not be loaded");
        }
        if (!waitFor([&] { return topLeft() == Marker; }, PaintTimeoutMs))
            throw failure("was not painted in time");
        // A picture has no pointer: today's message is shown as resting on today would show it,
        // by the page's own handler, with the page's clock. Then the marker goes.
        const bool showMessage = showToday && !webPage->SawWrongMonth();
        std::optional<int> leftOut;
        webPage->runJavaScript(
            QString("(function () {") + (showMessage ? ShowTodaysMessage : "") +
                (readableText ? OutlineTexts : "") +
                "const more = " + (showMessage ? FitTodaysMessage : "0") +
                ";\ndocument.getElementById('dayvane-marker').remove();\nreturn more;\n})()",
            QWebEngineScript::MainWorld, [&](const QVariant& more) { leftOut = more.toInt(); });
        // A page whose own top left pixel has the marker's colour ends this wait by its deadline,
        // with the right image all the same.
        waitFor([&] { return topLeft() != Marker; }, PaintTimeoutMs);
        waitFor([&] { return leftOut.has_value(); }, PaintTimeoutMs);

        QImage image = view.grab().toImage();
        if (image.isNull())
            throw failure("rendered no image");
        image.setDevicePixelRatio(canvas.Scale);
        messageLeftOut = std::max(messageLeftOut, leftOut.value_or(0));
        return image;
    };

    Rendering rendering;
    for (std::size_t n = 0; n < canvases.size(); ++n) {
        // Screens of one size and scale share one drawing.
        const auto first = std::ranges::find(canvases, canvases[n]) - canvases.begin();
        rendering.Images.push_back(static_cast<std::size_t>(first) < n
                                       ? rendering.Images[static_cast<std::size_t>(first)]
                                       : draw(canvases[n], rendering.MessageLeftOut));
    }
    rendering.NotForThisMonth = webPage->SawWrongMonth();
    rendering.LeftOut = localFilesOnly.LeftOut();
    deadline.Restart(TeardownDeadline, named + " was rendered, but the engine did not stop");
    return rendering;
}

Rendering RenderForRun(const month::SetRequest& request, const std::vector<Canvas>& canvases,
                       const protocol::StatusFunction& status,
                       const std::function<QString()>& source) {
    QString page;
    Rendering rendering = RenderPage(
        [&] {
            page = source();
            status("Rendering " + page + " ...");
            return page;
        },
        canvases, request.Today, request.ShowToday, request.ReadableText);
    if (std::ranges::any_of(rendering.Images, IsBlank))
        throw std::runtime_error("The page " + page.toStdString() + " rendered blank");
    for (const QString& file : rendering.LeftOut)
        status(protocol::Warning("Left out of the page, as it is not a regular file: " + file));
    if (rendering.NotForThisMonth)
        status(protocol::Warning("The page is not for the current month: no day is highlighted"));
    if (rendering.MessageLeftOut > 0)
        status(QString("Today's message is longer than the screen: it ends with \"+%1 more\" "
                       "for the lines left out")
                   .arg(rendering.MessageLeftOut));
    return rendering;
}

} // namespace dayvane::wallpaper::render
