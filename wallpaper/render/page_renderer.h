#pragma once

#include "wallpaper/month/request.h"
#include "wallpaper/protocol/status.h"
#include "wallpaper/render/page_scripts.h"

#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace dayvane::wallpaper::render {

class LocalFilesOnly;

// A size to draw a page at: CSS pixels, and the device pixels to each.
struct Canvas {
    QSize Size;
    double Scale = 1;

    bool operator==(const Canvas&) const = default;
};

struct Rendering {
    // One for each canvas asked for, in order, at its size in device pixels and its scale.
    std::vector<QImage> Images;
    // The page's script said "Incorrect Month for Calender !": no day is highlighted.
    bool NotForThisMonth = false;
    // Files the page names that could hold up a render for ever (pipes, devices): left out.
    QStringList LeftOut;
    // The most lines of today's message that did not fit on a canvas, as its last line counts
    // them ("+N more"); 0 where all of it shows.
    int MessageLeftOut = 0;
};

// A page to draw: its file, and how its picture is finished (today's message shown as resting
// on today would show it, the days with events marked, every text readable over the picture,
// the picture covering the screen).
struct PageToDraw {
    QString File;
    Finish Finishing;
};

// Renders a page as a browser shows it, its script run, on each canvas in turn with the engine
// started once, and returns the images once each is fully painted. `page` gives the page once
// the engine is up, so that what makes the page can run while the engine starts. `today` stands
// in for the clock the page's script reads. Raises std::runtime_error when the page cannot be
// loaded or painted.
Rendering RenderPage(const std::function<PageToDraw()>& page, const std::vector<Canvas>& canvases,
                     std::optional<QDate> today = {});

// The engine of a process that stays (the live page's): in one process it has one profile, which
// every page shares, and the profile's interceptor; and the view every render draws in, kept
// from one render to the next: in an engine of one process, a view that goes holds up the
// painting of the next one for some ten seconds.
struct ResidentEngine {
    QWebEngineProfile& Profile;
    LocalFilesOnly& Files;
    QWebEngineView& View;
};

// RenderPage with that engine, running already: the page drawn in a view of its own, which goes
// once it is drawn; no step ends the process, each step's own timeout raises. What the page left
// out counts every page the profile showed.
Rendering RenderResident(const ResidentEngine& engine, const QString& page,
                         const std::vector<Canvas>& canvases, std::optional<QDate> today,
                         const Finish& finish);

// RenderPage for a run: the page `page` gives rendered as the request asks on each canvas, each
// step said, and what the page leaves out or does not highlight said too. Raises
// std::runtime_error, as RenderPage does, and when the page rendered blank. While the live page
// runs, its engine draws the page.
Rendering RenderForRun(const month::SetRequest& request, const std::vector<Canvas>& canvases,
                       const protocol::StatusFunction& status,
                       const std::function<month::ShownPage()>& page);

} // namespace dayvane::wallpaper::render
