/*
 * Limits what a page drawn with nobody watching may load and do, and notes what it tried.
 * LocalFilesOnly lets data addresses and local files through, blocks the rest and keeps two lists
 * of paths under one mutex. UnattendedPage only records a refusal or a wrong month: its owner has
 * to read them, and to call StayAt before loading, as a main-frame address other than address_ is
 * turned down.
 */
#include "wallpaper/render/unattended_page.h"

#include "calendar/page_format.h"

#include <QFile>
#include <QWebEngineSettings>

#include <sys/stat.h>

#include <utility>

namespace dayvane::wallpaper::render {

void LocalFilesOnly::interceptRequest(QWebEngineUrlRequestInfo& request) {
    const QUrl url = request.requestUrl();
    if (url.scheme() == "data")
        return;
    if (!url.isLocalFile()) {
        request.block(true);
        return;
    }
    struct stat status {};
    const QString path = url.toLocalFile();
    {
        constexpr qsizetype MostAsked = 256;
        const std::lock_guard lock(mutex_);
        if (asked_.size() < MostAsked && !asked_.contains(path))
            asked_ << path;
    }
    // stat follows links, so a link to a device is blocked too. A path that does not exist is let
    // through, for the engine to fail on.
    if (stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISDIR(status.st_mode)) {
        request.block(true);
        const std::lock_guard lock(mutex_);
        if (!leftOut_.contains(path))
            leftOut_ << path;
    }
}

QStringList LocalFilesOnly::LeftOut() {
    const std::lock_guard lock(mutex_);
    return leftOut_;
}

QStringList LocalFilesOnly::TakeAsked() {
    const std::lock_guard lock(mutex_);
    return std::exchange(asked_, {});
}

UnattendedPage::UnattendedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::windowCloseRequested, this,
            [this] { refusal_ = "closed itself"; });
    QWebEngineSettings& settings = *this->settings();
    settings.setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings.setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

bool UnattendedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // Only the fragment of `url` is dropped, so address_ must be set without one. Frames inside
    // the page are not held to it.
    if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) == address_)
        return true;
    refusal_ = "tried to open another address, " + url.toDisplayString();
    return false;
}

void UnattendedPage::javaScriptAlert(const QUrl&, const QString& message) {
    sawWrongMonth_ = sawWrongMonth_ || message.toStdString() == calendar::page::WrongMonthAlert;
}

} // namespace dayvane::wallpaper::render
