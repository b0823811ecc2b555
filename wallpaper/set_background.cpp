// What setting a background does, step by step.
#include "wallpaper/set_background.h"

#include "platform/clock.h"
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/live/live_switch.h"
#include "wallpaper/month/page_to_show.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/policy.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/png_encoder.h"
#include "wallpaper/render/spanned_image.h"
#include "wallpaper/screens/screen.h"
#include "wallpaper/state/pending_set.h"
#include "wallpaper/state/run_lock.h"

#include <QCoreApplication>
#include <QFileInfo>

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

// What the desktop may show before this run: the image of the last state, and those runs cut
// short between setting the desktop and keeping their state may have left it with.
struct Before {
    std::optional<state::State> Last;
    // The state could not be read: any image of ours may be the one shown.
    bool Damaged = false;
    std::vector<state::State> Pending;
    std::vector<fs::path> PendingFiles;

    std::vector<fs::path> Images() const {
        std::vector<fs::path> images;
        const auto add = [&](const state::State& state) {
            for (const std::string& image : state.Images())
                images.emplace_back(image);
        };
        if (Last)
            add(*Last);
        for (const state::State& state : Pending)
            add(state);
        return images;
    }
};

Before ReadBefore(const state::Places& places, const protocol::StatusFunction& status) {
    Before before;
    // A damaged state is said and replaced: it can name nothing the desktop shows.
    try {
        before.Last = state::ReadState(places.StateFile);
    } catch (const std::runtime_error& error) {
        before.Damaged = true;
        status(protocol::Warning(QString::fromStdString(error.what()) + "; it is written anew"));
    }
    before.PendingFiles = places.PendingFiles();
    for (const fs::path& file : before.PendingFiles) {
        try {
            if (const std::optional<state::State> pending = state::ReadState(file))
                before.Pending.push_back(*pending);
        } catch (const std::runtime_error&) {
            // a pending state is saved whole or not at all; one that is not a state names nothing
        }
    }
    return before;
}

// What the desktop's screens take: each screen's render, one spanned across them, or the first
// screen's for all.
struct Drawing {
    std::vector<screens::Screen> Screens; // those rendered
    bool Spanned = false;

    Drawing(const desktops::Family& family, const std::vector<screens::Screen>& screens)
        : Screens(screens) {
        Spanned = family.Images == desktops::Family::Takes::SpannedImage && screens.size() > 1;
        if (family.Images == desktops::Family::Takes::OneImage)
            Screens.resize(1);
        screens::CheckDrawable(Screens, Spanned);
    }

    std::vector<render::Canvas> Canvases() const {
        std::vector<render::Canvas> canvases;
        for (const screens::Screen& screen : Screens)
            canvases.push_back({QSize(screen.Width, screen.Height),
                                Spanned ? screens::SpanOf(Screens).Scale : screen.Scale});
        return canvases;
    }

    // How to encode each image file to keep, the one for all screens first.
    std::vector<std::function<QByteArray()>> Files(const render::Rendering& rendering) const {
        if (Spanned)
            return {
                [this, &rendering] { return render::EncodeSpanned(Screens, rendering.Images); }};
        std::vector<std::function<QByteArray()>> files;
        for (const QImage& image : rendering.Images)
            files.emplace_back([image] { return render::EncodePng(image); });
        return files;
    }

    // The thumbnail of the one for all screens.
    QByteArray Thumbnail(const render::Rendering& rendering) const {
        return Spanned ? render::EncodeSpannedThumbnail(Screens, rendering.Images)
                       : render::EncodeThumbnail(rendering.Images.front());
    }
};

// How the user had the desktop place its picture: what our first set on this desktop found, or
// what it shows now that the user has chosen a background since.
std::string UsersOptions(const desktops::Route& route, const Before& before) {
    if (before.Last && before.Last->Desktop == route.Name &&
        before.Last->DailyRefresh != state::State::Refresh::UsersChoice)
        return before.Last->UsersOptions;
    return desktops::PictureOptions(route);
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
                       const std::string& usersOptions, const QString& drawn) {
    state::State next;
    next.Page = QFileInfo(request.Page).absoluteFilePath().toStdString();
    next.Drawn = QFileInfo(drawn).absoluteFilePath().toStdString();
    next.Desktop = route.Name;
    next.Image = images.front().string();
    for (std::size_t n = 0; n < request.Screens.size(); ++n)
        next.Screens.push_back(
            {request.Screens[n], (n < images.size() ? images[n] : images.front()).string()});
    next.UsersOptions = usersOptions;
    next.DailyRefresh = before.Last ? before.Last->DailyRefresh : state::State::Refresh::Off;
    next.FollowsMonth = request.Inputs.has_value() || request.KeptInputsUnread;
    // the desktop is pointed at the images right after
    next.SetAt =
        std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch())
            .count();
    return next;
}

// After the desktop refused the new images: where it may already name them, the previous ones
// are put back the same way, so that it never names a missing file. Gives the sentence to add.
std::string Undo(const desktops::Route& route, const Before& before, state::PendingSet& pending,
                 const state::State& next, const desktops::SetFailure& failure) {
    if (!failure.Touched())
        return "";
    if (!before.Last || before.Last->Desktop != route.Name) {
        pending.Keep();
        try {
            desktops::PutBackPictureOptions(route, next.UsersOptions);
        } catch (const std::exception&) {
            // the images stay, and the sentence says where
        }
        return "; the new image stays at " + next.Image + ", which the desktop may show";
    }
    try {
        desktops::SetBackground(route, before.Last->Shown());
    } catch (const std::exception& again) {
        pending.Keep();
        return "; the previous background could not be put back either (" +
               std::string(again.what()) + "), so the new image stays at " + next.Image;
    }
    return "; the previous background was put back";
}

} // namespace

void SetPageAsBackground(const month::SetRequest& request, const desktops::Route& route,
                         const platform::Environment& environment,
                         const protocol::StatusFunction& status) {
    // 1. Everything that can be checked is checked before anything is changed; one run at a time.
    const state::Places places = state::Places::For(environment);
    Check(request, places);
    const state::RunLock lock(places.LockFile(), protocol::LockPatience,
                              [&] { status(state::RunLock::WaitingLine); });

    // 2. What the desktop may show now. A refresh stops where the user chose another background.
    const Before before = ReadBefore(places, status);
    if (request.Refresh && before.Last &&
        desktops::ChangedOnTheDesktop(route, before.Last->Shown())) {
        refresh::StopForTheUsersChoice(*before.Last, route, places, environment, status);
        return;
    }
    if (!before.Damaged)
        state::RemoveImagesExcept(places.ImageFolder, before.Images());

    // 3. The page: the month's is written, its calendars read, while the engine starts; then it
    // is drawn for each screen, the engine started once.
    const Drawing drawing(*route.Desktops, request.Screens);
    const std::string usersOptions = UsersOptions(route, before);
    std::future<QString> page =
        std::async(std::launch::async, [&] { return month::PageToShow(request, places, status); });
    QString drawn;
    const render::Rendering rendering =
        render::RenderForRun(request, drawing.Canvases(), status, [&] {
            drawn = page.get();
            return drawn;
        });

    // 4. The images and the state that names them, on disk for good before the desktop names
    // them. They are encoded side by side.
    std::vector<std::future<QByteArray>> encoding;
    std::vector<fs::path> paths;
    for (const std::function<QByteArray()>& file : drawing.Files(rendering)) {
        encoding.push_back(std::async(std::launch::async, file));
        paths.push_back(state::ReserveImagePath(places.ImageFolder));
    }
    const QByteArray thumbnail = drawing.Thumbnail(rendering);
    const state::State next = NextState(request, route, before, paths, usersOptions, drawn);
    std::vector<QByteArray> pngs;
    for (auto& png : encoding)
        pngs.push_back(png.get());
    state::PendingSet pending(places, next, request.Inputs, pngs, thumbnail);

    // 5. The desktop. What it refused is undone, or kept where it may show it.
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

    // 6. The desktop shows the new images: from here on nothing is a failure. A state that
    // cannot be kept stays pending, and the next run keeps the images it names.
    try {
        pending.Commit(before.PendingFiles);
        std::vector<fs::path> kept = before.Images();
        kept.insert(kept.end(), paths.begin(), paths.end());
        state::RemoveImagesExcept(places.ImageFolder, kept);
    } catch (const std::exception& error) {
        status(protocol::Warning("The background is set, but its state could not be kept: " +
                                 QString::fromStdString(error.what())));
    }
    refresh::KeepTheRefreshGoing(next, request.Calendars, places, environment,
                                 QCoreApplication::applicationFilePath(), status);
    live::KeepTheLivePageGoing(request, environment, status);
    status("Set as the " + PathText(route.Name) + " background: " + ImagesText(next, drawing) +
           (rendering.NotForThisMonth ? " (the page is not for the current month)" : ""));
}

} // namespace dayvane::wallpaper
