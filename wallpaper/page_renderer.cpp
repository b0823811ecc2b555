#include "wallpaper/page_renderer.h"

#include "calendar/page_format.h"
#include "wallpaper/event_wait.h"
#include "wallpaper/png_encoder.h"

#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int PaintTimeoutMs = 10000;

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

void AddScript(QWebEnginePage& page, const QString& source, QWebEngineScript::ScriptWorldId world) {
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setSourceCode(source);
    page.scripts().insert(script);
}

// The page's script must never wait for a user: its alerts are noted, not shown.
class UnattendedPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    bool SawWrongMonth() const { return sawWrongMonth_; }

protected:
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

} // namespace

Rendering RenderPage(const QString& page, QSize size, std::optional<QDate> today) {
    const QFileInfo file(page);
    if (!file.isFile() || !file.isReadable())
        throw std::runtime_error("The page " + page.toStdString() + " cannot be read");

    // Off the record: rendering leaves no cache or cookies behind. It outlives the view, whose
    // page must go first.
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* webPage = new UnattendedPage(&profile, &view);
    view.setPage(webPage);
    SetUnattended(*webPage->settings());
    if (today)
        AddScript(*webPage, ClockScript(*today), QWebEngineScript::MainWorld);
    AddScript(*webPage, MarkerScript(), QWebEngineScript::ApplicationWorld);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();

    std::optional<bool> loaded;
    QObject::connect(webPage, &QWebEnginePage::loadFinished, &view, [&](bool ok) { loaded = ok; });
    view.load(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!WaitUntil([&] { return loaded.has_value(); }, LoadTimeoutMs))
        throw std::runtime_error("The page " + page.toStdString() + " did not load in time");
    if (!*loaded)
        throw std::runtime_error("The page " + page.toStdString() + " could not be loaded");

    // One pixel is all the waits need: grabbing the whole view each time would copy it.
    const auto topLeft = [&] { return view.grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0); };
    if (!WaitUntil([&] { return topLeft() == Marker; }, PaintTimeoutMs))
        throw std::runtime_error("The page " + page.toStdString() + " was not painted in time");
    webPage->runJavaScript("document.getElementById('dayvane-marker').remove();",
                           QWebEngineScript::ApplicationWorld);
    // A page whose own top left pixel has the marker's colour ends this wait by its deadline,
    // with the right image all the same.
    WaitUntil([&] { return topLeft() != Marker; }, PaintTimeoutMs);

    Rendering rendering{view.grab().toImage(), {}, webPage->SawWrongMonth()};
    if (rendering.Image.isNull())
        throw std::runtime_error("The page " + page.toStdString() + " rendered no image");
    rendering.Png = std::async(std::launch::async, EncodePng, rendering.Image);
    return rendering;
}

} // namespace dayvane::wallpaper
