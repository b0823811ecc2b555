#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include <mutex>

namespace dayvane::wallpaper::render {

// The page may read regular files and folders of this computer and nothing else: a pipe or a
// device would hold the engine's worker for ever, and nothing is fetched from elsewhere.
class LocalFilesOnly final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& request) override;
    // The files the page asked for that are neither regular files nor folders.
    QStringList LeftOut();
    // Every local file asked for since the last call, at most a few hundred: what a drawing of
    // the page depends on.
    QStringList TakeAsked();

private:
    std::mutex mutex_;
    QStringList leftOut_;
    QStringList asked_;
};

// A page drawn with nobody to answer it: its script's alerts are noted, not shown, and it stays
// on its own address and in its window; trying to leave either ends the render.
class UnattendedPage final : public QWebEnginePage {
    Q_OBJECT

public:
    UnattendedPage(QWebEngineProfile* profile, QObject* parent);

    // The one address the page may show.
    void StayAt(const QUrl& address) { address_ = address; }
    bool SawWrongMonth() const { return sawWrongMonth_; }
    // Drawn anew: what an earlier drawing saw is forgotten.
    void Forget() {
        refusal_.clear();
        sawWrongMonth_ = false;
    }
    // Why the page cannot be rendered as it is, once it has tried something it may not.
    const QString& Refusal() const { return refusal_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override;
    void javaScriptAlert(const QUrl&, const QString& message) override;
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

} // namespace dayvane::wallpaper::render
