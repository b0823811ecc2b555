// What setting a background does, step by step.
#include "wallpaper/set_background.h"

#include "platform/clock.h"
#include "wallpaper/before_set.h"
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/drawing.h"
#include "wallpaper/live/live_switch.h"
#include "wallpaper/month/page_to_show.h"
#include "wallpaper/process/deadlines.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/policy.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/screens/screen.h"
#include "wallpaper/state/pending_set.h"
#include "wallpaper/state/run_lock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <future>

namespace dayvane::wallpaper {

namespace {

namespace fs = std::filesystem;

QString PathText(const std::string& path) {
    return QString::fromStdString(path);
}

// The page must be one the state can name, and readable where it is to be shown; a state that
// is a folder could never be replaced once the desktop shows the new image.
void Check(const month::SetRequest& request, const state::Places& places) {
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(places.StateFile, ignored)))
        throw std::runtime_error("The state file " + places.StateFile.string() +
                                 " is a folder; nothing was changed");
    if (request.Page.contains('\n'))
        throw std::runtime_error("The page's name holds a line break: " +
                                 request.Page.toStdString());
    const QFileInfo page(request.Page);
    if (!request.Inputs && (!page.isFile() || !page.isReadable()))
        throw std::runtime_error("The page " + request.Page.toStdString() + " cannot be read");
}

// The images set, each with its screen's name where each screen has its own.
QString ImagesText(const state::State& next, const Drawing& drawing) {
    if (drawing.Screens.size() < 2 || drawing.Spanned)
        return PathText(next.Image);
    QStringList named;
    for (const screens::ScreenImage& screen : next.Screens)
        named << PathText(screen.Image) + " (" + PathText(screen.Where.Name) + ")";
    return named.join(", ");
}

// The state of this set: each of the request's screens names the image made for it; where the
// desktop takes one image, every screen names that one.
state::State NextState(const month::SetRequest& request, const desktops::Route& route,
                       const Before& before, const std::vector<fs::path>& images,
                       const UsersBackground& users, const month::ShownPage& drawn) {
    state::State next;
    next.Page = QFileInfo(request.Page).absoluteFilePath().toStdString();
    next.Drawn = QFileInfo(drawn.File).absoluteFilePath().toStdString();
    next.EventDays.assign(drawn.EventDays.begin(), drawn.EventDays.end());
    next.Desktop = route.Name;
    next.Image = images.front().string();
    for (std::size_t n = 0; n < request.Screens.size(); ++n)
        next.Screens.push_back(
            {request.Screens[n], (n < images.size() ? images[n] : images.front()).string()});
    next.UsersOptions = users.Options;
    next.UsersPictures = users.Pictures;
    next.DailyRefresh = before.Last ? before.Last->DailyRefresh : state::State::Refresh::Off;
    next.FollowsMonth = request.Inputs.has_value() || request.KeptInputsUnread;
    // the desktop is pointed at the images right after
    next.SetAt =
        std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch())
            .count();
    return next;
}

// After the desktop refused the new images: where it may already name them, the previous ones
// are put back the same way. What the desktop names then decides what stays: an image it may
// show is kept, with the pending state that names it, and one it shows nowhere goes. Gives the
// sentence to add, which says what the desktop shows.
std::string Undo(const desktops::Route& route, const Before& before, state::PendingSet& pending,
                 const state::State& next, const desktops::SetFailure& failure) {
    if (!failure.Touched())
        return "";
    const bool previous = before.Last && before.Last->Desktop == route.Name;
    std::string putBackFailed;
    if (previous) {
        try {
            desktops::SetBackground(route, before.Last->Shown());
            return "; the previous background was put back";
        } catch (const std::exception& again) {
            putBackFailed = again.what();
        }
    } else {
        try {
            desktops::PutBackPictureOptions(route, next.UsersOptions);
        } catch (const std::exception&) {
            // what the desktop shows is said below
        }
    }
    std::vector<std::string> ours = next.Images();
    if (previous) {
        const std::vector<std::string> earlier = before.Last->Images();
        ours.insert(ours.end(), earlier.begin(), earlier.end());
    }
    std::optional<std::vector<std::optional<std::string>>> named;
    try {
        named = desktops::NamedImages(route, next.Shown(), ours);
    } catch (const std::exception&) {
        // not known: the new image may be shown
    }
    const std::vector<std::string> fresh = next.Images();
    const auto isNew = [&](const std::optional<std::string>& image) {
        return image && std::ranges::find(fresh, *image) != fresh.end();
    };
    const std::string putBack =
        putBackFailed.empty() ? ""
                              : " (the previous one could not be put back: " + putBackFailed + ")";
    if (named && std::ranges::none_of(*named, isNew)) {
        const bool previousShown = previous && std::ranges::all_of(*named, [](const auto& image) {
                                       return image.has_value();
                                   });
        return previousShown ? "; the desktop shows the previous background again" + putBack
                             : "; the desktop shows what it showed before" + putBack;
    }
    pending.Keep();
    if (named && std::ranges::all_of(*named, isNew))
        return "; the desktop shows the new image " + next.Image + ", which is kept" + putBack;
    if (named)
        return "; the desktop shows the new image " + next.Image +
               " in some of its settings and another picture in others; the new image is kept" +
               putBack;
    return "; the new image stays at " + next.Image + ", which the desktop may show" + putBack;
}

std::string RunTooLong() {
    return "The run did not end within " + std::to_string(protocol::OneRun.count()) +
           " seconds, and is stopped";
}

// A refresh stops where the user chose another background: none then. A set completed while
// settling set a page of its own, the one a refresh shows again.
std::optional<month::SetRequest>
AfterSettling(const month::SetRequest& given, const desktops::Route& route,
              const state::Places& places, const platform::Environment& environment, Before& before,
              const protocol::StatusFunction& status) {
    const std::optional<state::State> last = before.Last;
    const bool usersChoice =
        SettleWhatTheDesktopShows(route, places, given.Refresh, before, status);
    if (given.Refresh && before.Last && usersChoice) {
        refresh::StopForTheUsersChoice(*before.Last, route, places, environment, status);
        return std::nullopt;
    }
    if (!before.Damaged)
        state::RemoveImagesExcept(places.ImageFolder, before.Images());
    month::SetRequest request = given;
    if (request.FromState && before.Last != last) {
        const month::SetRequest completed =
            refresh::RefreshRequest(*before.Last, environment, status);
        request.Page = completed.Page;
        request.Inputs = completed.Inputs;
        request.KeptInputsUnread = completed.KeptInputsUnread;
    }
    return request;
}

// The month's page is written, its calendars read, while the engine starts; then it is drawn for
// each screen, the engine started once.
struct DrawnPage {
    month::ShownPage Page;
    render::Rendering Rendering;
};

DrawnPage Draw(const month::SetRequest& request, const Drawing& drawing,
               const state::Places& places, const protocol::StatusFunction& status) {
    std::future<month::ShownPage> written =
        std::async(std::launch::async, [&] { return month::PageToShow(request, places, status); });
    DrawnPage drawn;
    drawn.Rendering = render::RenderForRun(request, drawing.Canvases(), status, [&] {
        drawn.Page = written.get();
        return drawn.Page;
    });
    return drawn;
}

// The image files, encoded side by side, each with the path it is to be kept at.
struct Images {
    std::vector<fs::path> Paths;
    std::vector<QByteArray> Pngs;
    QByteArray Thumbnail;
};

Images Encode(const Drawing& drawing, const render::Rendering& rendering,
              const state::Places& places) {
    std::vector<std::future<QByteArray>> encoding;
    Images images;
    for (const std::function<QByteArray()>& file : drawing.Files(rendering)) {
        encoding.push_back(std::async(std::launch::async, file));
        images.Paths.push_back(state::ReserveImagePath(places.ImageFolder));
    }
    images.Thumbnail = drawing.Thumbnail(rendering);
    for (auto& png : encoding)
        images.Pngs.push_back(png.get());
    return images;
}

// The desktop pointed at the new images; what it refused is undone, or kept where it may show
// it, and said.
void PointTheDesktop(const desktops::Route& route, const Before& before, state::PendingSet& pending,
                     const state::State& next, const month::SetRequest& request,
                     const platform::Environment& environment,
                     const protocol::StatusFunction& status) {
    status("Setting the " + PathText(route.Name) + " background ...");
    try {
        if (const auto refusal = desktops::SetBackground(
                route, live::OnTheDesktop(next, route, request, environment, status));
            refusal && next.Screens.size() > 1)
            status(protocol::Warning("The desktop did not take an image for each screen (" +
                                     QString::fromStdString(*refusal) +
                                     "): the first screen's is on all of them"));
    } catch (const desktops::SetFailure& failure) {
        throw std::runtime_error(failure.what() + Undo(route, before, pending, next, failure));
    }
}

// The desktop shows the new images: from here on nothing is a failure. A state that cannot be
// kept stays pending, and the next run keeps the images it names.
void Keep(state::PendingSet& pending, const Before& before, const Images& images,
          const state::Places& places, const protocol::StatusFunction& status) {
    try {
        pending.Commit(before.PendingFiles());
        std::vector<fs::path> kept = before.Images();
        kept.insert(kept.end(), images.Paths.begin(), images.Paths.end());
        state::RemoveImagesExcept(places.ImageFolder, kept);
    } catch (const std::exception& error) {
        status(protocol::Warning("The background is set, but its state could not be kept: " +
                                 QString::fromStdString(error.what())));
    }
}

} // namespace

void SetPageAsBackground(const month::SetRequest& given, const desktops::Route& route,
                         const platform::Environment& environment,
                         const protocol::StatusFunction& status) {
    // Everything that can be checked is checked before anything is changed; one run at a time,
    // ended before the lock's keeper lets the lock go, whatever holds the run up.
    const state::Places places = state::Places::For(environment);
    Check(given, places);
    const state::RunLock lock(
        places.LockFile(), protocol::LockPatience, [&] { status(state::RunLock::WaitingLine); },
        protocol::LockHeldAtMost);
    const process::Deadline wholeRun(protocol::OneRun, RunTooLong());

    // What the desktop may show now: what runs cut short left is settled first.
    Before before = ReadBefore(places, status);
    const std::optional<month::SetRequest> request =
        AfterSettling(given, route, places, environment, before, status);
    if (!request)
        return;

    const Drawing drawing(*route.Desktops, request->Screens);
    const UsersBackground users = UsersOwn(route, before, places);
    const DrawnPage drawn = Draw(*request, drawing, places, status);

    // The images and the state that names them are on disk for good before the desktop names
    // them.
    const Images images = Encode(drawing, drawn.Rendering, places);
    const state::State next = NextState(*request, route, before, images.Paths, users, drawn.Page);
    state::PendingSet pending(places, next, request->Inputs, images.Pngs, images.Thumbnail);
    PointTheDesktop(route, before, pending, next, *request, environment, status);
    Keep(pending, before, images, places, status);

    refresh::KeepTheRefreshGoing(next, request->Calendars, places, environment,
                                 QCoreApplication::applicationFilePath(), status);
    live::KeepTheLivePageGoing(*request, environment, status);
    status("Set as the " + PathText(route.Name) + " background: " + ImagesText(next, drawing) +
           (drawn.Rendering.NotForThisMonth ? " (the page is not for the current month)" : ""));
}

} // namespace dayvane::wallpaper
