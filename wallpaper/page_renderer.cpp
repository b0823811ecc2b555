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

// A colour no page of ours paints in its top left pixel, shown there and taken away again once
// the page is loaded: once a grab shows it, the page's own paint has arrived; once it is gone
// again, the grab holds the page alone.
constexpr QRgb Marker = qRgb(1, 254, 3);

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
    if (today) {
        QWebEngineScript clock;
        clock.setInjectionPoint(QWebEngineScript::DocumentCreation);
        clock.setWorldId(QWebEngineScript::MainWorld);
        clock.setSourceCode(ClockScript(*today));
        webPage->scripts().insert(clock);
    }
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
    webPage->runJavaScript(QString(R"(const marker = document.createElement('div');
marker.id = 'dayvane-marker';
marker.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;z-index:2147483647;' +
                       'background:#%1';
document.documentElement.appendChild(marker);)")
                               .arg(Marker & 0xFFFFFF, 6, 16, QChar('0')));
    if (!WaitUntil([&] { return topLeft() == Marker; }, PaintTimeoutMs))
        throw std::runtime_error("The page " + page.toStdString() + " was not painted in time");
    webPage->runJavaScript("document.getElementById('dayvane-marker').remove();");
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
