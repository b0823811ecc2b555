#pragma once

#include "wallpaper/render/request.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>

namespace dayvane::wallpaper {

struct Rendering {
    QImage Image;
    // The image as a PNG file holds it, encoded off the main thread while the engine is taken
    // down.
    std::future<QByteArray> Png;
    // The page's script said "Incorrect Month for Calender !": no day is highlighted.
    bool NotForThisMonth = false;
    // Files the page names that could hold up a render for ever (pipes, devices): left out.
    QStringList LeftOut;
    // The lines of today's message that did not fit on the screen, as its last line counts them
    // ("+N more"); 0 where all of it shows.
    int MessageLeftOut = 0;
};

// Renders a page as a browser shows it, its script run, at `size` CSS pixels and the screen's
// device pixel ratio, and returns the image once it is fully painted. `page` gives the page's
// file once the engine is up, so that what makes the page can run while the engine starts. `today`
// stands in for the clock the page's script reads. Raises std::runtime_error when the page cannot
// be loaded or painted. Today's message shows as resting on today would show it, unless `showToday`
// is false; every text is outlined to read over any picture where `readableText` says so.
Rendering RenderPage(const std::function<QString()>& page, QSize size,
                     std::optional<QDate> today = {}, bool showToday = true,
                     bool readableText = true);

// RenderPage for a run: the page `page` gives rendered as the request asks, each step said, and
// what the page leaves out or does not highlight said too. Raises std::runtime_error, as
// RenderPage does, and when the page rendered blank.
Rendering RenderForRun(const RenderRequest& request, const StatusFunction& status,
                       const std::function<QString()>& page);

} // namespace dayvane::wallpaper
