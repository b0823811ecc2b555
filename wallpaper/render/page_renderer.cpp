#include "wallpaper/render/page_renderer.h"

#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/render/page_scripts.h"
#include "wallpaper/render/render_service.h"
#include "wallpaper/render/unattended_page.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dayvane::wallpaper::render {

namespace {

Q_LOGGING_CATEGORY(renderLog, "dayvane.render")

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

std::string Within(std::chrono::seconds limit) {
    return " within " + std::to_string(limit.count()) + " seconds";
}

void AddScript(QWebEnginePage& page, const QString& source, QWebEngineScript::ScriptWorldId world) {
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setSourceCode(source);
    page.scripts().insert(script);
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

// The engine's view of one page, made once and drawn on each canvas in turn. Every wait ends
// early once the page has tried what it may not, and every step has a deadline of its own.
class PageView {
public:
    // Shown at once at the first canvas's size, so that the engine starts while the page is
    // being written.
    // `resident`: the profile of a process that stays (the live page's), which no step may end;
    // each step's own timeout raises all the same. The engine in one process has one profile.
    PageView(std::optional<QDate> today, QSize first, const ResidentEngine* resident = nullptr)
        : ownProfile_(resident ? nullptr : std::make_unique<QWebEngineProfile>()),
          profile_(resident ? &resident->Profile : ownProfile_.get()),
          localFilesOnly_(resident ? &resident->Files : &ownFiles_),
          ownView_(resident ? nullptr : std::make_unique<QWebEngineView>()),
          view_(resident ? &resident->View : ownView_.get()),
          page_(view_->findChild<UnattendedPage*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!resident) {
            deadline_.emplace(RenderDeadline,
                              "The page could not be rendered" + Within(RenderDeadline));
            // Off the record: rendering leaves no cache or cookies behind.
            profile_->setUrlRequestInterceptor(localFilesOnly_);
        }
        // A kept page that refused once is not drawn in again.
        if (page_ == nullptr || !page_->Refusal().isEmpty()) {
            std::unique_ptr<UnattendedPage> refused(page_);
            page_ = new UnattendedPage(profile_, view_);
            view_->setPage(page_);
        }
        page_->Forget();
        page_->scripts().clear();
        if (today)
            AddScript(*page_, ClockScript(*today), QWebEngineScript::MainWorld);
        AddScript(*page_, MarkerScript(Marker), QWebEngineScript::ApplicationWorld);
        view_->setAttribute(Qt::WA_DontShowOnScreen);
        view_->resize(first);
        view_->show();
        loadFinished_ = QObject::connect(page_, &QWebEnginePage::loadFinished, view_,
                                         [this](bool ok) { loaded_ = ok; });
    }

    ~PageView() { QObject::disconnect(loadFinished_); }
    Q_DISABLE_COPY_MOVE(PageView)

    // The engine is up: the page may be waited for now. Writing it reads the calendars, which
    // have time of their own.
    void Open(const std::function<PageToDraw()>& source) {
        Restart(protocol::CalendarsDeadline + RenderDeadline,
                "The page could not be written" +
                    Within(protocol::CalendarsDeadline + RenderDeadline));
        const PageToDraw page = source();
        finishing_ = page.Finishing;
        const QFileInfo file(page.File);
        if (!file.isFile() || !file.isReadable())
            throw std::runtime_error("The page " + page.File.toStdString() + " cannot be read");
        named_ = "The page " + page.File.toStdString();
        address_ = QUrl::fromLocalFile(file.absoluteFilePath());
        page_->StayAt(address_);
    }

    // The page loaded anew at the canvas's size, so that its script and ours lay it out for that
    // screen, finished as a picture and grabbed.
    QImage Draw(const Canvas& canvas, int& messageLeftOut) {
        Restart(RenderDeadline, named_ + " could not be rendered" + Within(RenderDeadline));
        QElapsedTimer took;
        took.start();
        Load(canvas);
        const qint64 loaded = took.elapsed();
        if (!WaitFor([&] { return TopLeft() == Marker; }, PaintTimeoutMs))
            throw Failure("was not painted in time");
        const qint64 painted = took.elapsed();
        std::optional<int> leftOut;
        Finish finish = finishing_;
        finish.ShowToday = finish.ShowToday && !page_->SawWrongMonth();
        page_->runJavaScript(FinishScript(finish), QWebEngineScript::MainWorld,
                             [&](const QVariant& more) { leftOut = more.toInt(); });
        // A page whose own top left pixel has the marker's colour ends this wait by its deadline,
        // with the right image all the same.
        WaitFor([&] { return TopLeft() != Marker; }, PaintTimeoutMs);
        WaitFor([&] { return leftOut.has_value(); }, PaintTimeoutMs);

        QImage image = view_->grab().toImage();
        if (image.isNull())
            throw Failure("rendered no image");
        image.setDevicePixelRatio(canvas.Scale);
        qCDebug(renderLog) << canvas.Size << "at" << canvas.Scale << "loaded in" << loaded
                           << "ms, painted in" << painted << "ms, finished in" << took.elapsed()
                           << "ms";
        messageLeftOut = std::max(messageLeftOut, leftOut.value_or(0));
        return image;
    }

    bool SawWrongMonth() const { return page_->SawWrongMonth(); }
    QStringList LeftOut() { return localFilesOnly_->LeftOut(); }

    // Rendered: what is left is the engine's teardown, which has a deadline of its own.
    void Done() {
        Restart(TeardownDeadline, named_ + " was rendered, but the engine did not stop");
    }

private:
    void Restart(std::chrono::seconds limit, const std::string& complaint) {
        if (deadline_)
            deadline_->Restart(limit, complaint);
    }

    // The view keeps its own device pixel ratio; a canvas of another scale is drawn zoomed, as
    // the engine draws for a screen of that scale, at the canvas's device pixels.
    void Load(const Canvas& canvas) {
        const qreal viewScale = view_->devicePixelRatioF();
        const double zoom = canvas.Scale / viewScale;
        if (zoom < MinZoom || zoom > MaxZoom)
            throw Failure("cannot be drawn at a scale of " +
                          QString::number(canvas.Scale).toStdString() + " beside a screen of " +
                          QString::number(viewScale).toStdString());
        view_->resize((QSizeF(canvas.Size) * zoom).toSize());
        page_->setZoomFactor(zoom);
        loaded_.reset();
        view_->load(address_);
        if (!WaitFor([&] { return loaded_.has_value(); }, LoadTimeoutMs))
            throw Failure("did not load in time");
        if (!*loaded_) {
            // A page that closes itself or leaves may end its load before the engine says why.
            WaitFor([] { return false; }, RefusalGraceMs);
            throw Failure("could not be loaded");
        }
    }

    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        const bool met =
            process::WaitUntil([&] { return !page_->Refusal().isEmpty() || done(); }, timeoutMs);
        if (!page_->Refusal().isEmpty())
            throw Failure(page_->Refusal().toStdString());
        return met;
    }

    std::runtime_error Failure(const std::string& why) {
        Restart(TeardownDeadline, named_ + " " + why);
        return std::runtime_error(named_ + " " + why);
    }

    // One pixel is all the waits need: grabbing the whole view each time would copy it.
    QRgb TopLeft() { return view_->grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0); }

    // Made first, so that it outlasts the engine's teardown; the interceptor outlives the
    // profile, and the profile the view, whose page must go first.
    std::optional<process::Deadline> deadline_;
    LocalFilesOnly ownFiles_;
    std::unique_ptr<QWebEngineProfile> ownProfile_;
    QWebEngineProfile* profile_;
    LocalFilesOnly* localFilesOnly_;
    std::unique_ptr<QWebEngineView> ownView_;
    QWebEngineView* view_;
    UnattendedPage* page_; // the view's
    QMetaObject::Connection loadFinished_;
    std::string named_;
    QUrl address_;
    Finish finishing_;
    std::optional<bool> loaded_;
};

} // namespace

namespace {

Rendering Render(const std::function<PageToDraw()>& source, const std::vector<Canvas>& canvases,
                 std::optional<QDate> today, const ResidentEngine* resident) {
    PageView view(today, canvases.empty() ? QSize() : canvases.front().Size, resident);
    view.Open(source);
    Rendering rendering;
    for (std::size_t n = 0; n < canvases.size(); ++n) {
        // Screens of one size and scale share one drawing.
        const auto first =
            static_cast<std::size_t>(std::ranges::find(canvases, canvases[n]) - canvases.begin());
        rendering.Images.push_back(first < n ? rendering.Images[first]
                                             : view.Draw(canvases[n], rendering.MessageLeftOut));
    }
    rendering.NotForThisMonth = view.SawWrongMonth();
    rendering.LeftOut = view.LeftOut();
    view.Done();
    return rendering;
}

} // namespace

Rendering RenderPage(const std::function<PageToDraw()>& source, const std::vector<Canvas>& canvases,
                     std::optional<QDate> today) {
    return Render(source, canvases, today, nullptr);
}

Rendering RenderResident(const ResidentEngine& engine, const QString& page,
                         const std::vector<Canvas>& canvases, std::optional<QDate> today,
                         const Finish& finish) {
    return Render([&] { return PageToDraw{page, finish}; }, canvases, today, &engine);
}

Rendering RenderForRun(const month::SetRequest& request, const std::vector<Canvas>& canvases,
                       const protocol::StatusFunction& status,
                       const std::function<month::ShownPage()>& source) {
    PageToDraw toDraw;
    const auto open = [&] {
        const month::ShownPage shown = source();
        toDraw = {shown.File,
                  {request.CoverScreen, request.ShowToday, request.ReadableText,
                   request.Marks ? shown.EventDays : QList<int>()}};
        status("Rendering " + toDraw.File + " ...");
        return toDraw;
    };
    // While the live page runs, its engine draws: this run starts none of its own.
    std::optional<Rendering> drawn;
    const std::filesystem::path live = LiveSocketPath(platform::Environment::OfThisProcess());
    std::error_code ignored;
    if (request.Today.isValid() && std::filesystem::is_socket(live, ignored)) {
        open();
        drawn = RenderThroughLive(
            live,
            {QFileInfo(toDraw.File).absoluteFilePath(), canvases, request.Today, toDraw.Finishing},
            RenderDeadline);
    }
    Rendering rendering = drawn ? std::move(*drawn)
                                : RenderPage(
                                      toDraw.File.isEmpty() ? std::function<PageToDraw()>(open)
                                                            : [&] { return toDraw; },
                                      canvases, request.Today);
    if (std::ranges::any_of(rendering.Images, IsBlank))
        throw std::runtime_error("The page " + toDraw.File.toStdString() + " rendered blank");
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
