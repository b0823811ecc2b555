// What setting a background does, step by step.
#include "wallpaper/set_background.h"

#include "platform/clock.h"
#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/month/page_to_show.h"
#include "wallpaper/process/deadlines.h"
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

// What the desktop may show before this run: the image of the last state, and those runs cut
// short between setting the desktop and keeping their state may have left it with.
struct Before {
    std::optional<state::State> Last;
    // The state could not be read: any image of ours may be the one shown.
    bool Damaged = false;
    struct Pending {
        fs::path File;
        std::optional<state::State> Set; // none where the file is not a state
    };
    std::vector<Pending> Pendings;

    std::vector<fs::path> PendingFiles() const {
        std::vector<fs::path> files;
        for (const Pending& pending : Pendings)
            files.push_back(pending.File);
        return files;
    }

    std::vector<fs::path> Images() const {
        std::vector<fs::path> images;
        const auto add = [&](const state::State& state) {
            for (const std::string& image : state.Images())
                images.emplace_back(image);
        };
        if (Last)
            add(*Last);
        for (const Pending& pending : Pendings) {
            if (pending.Set)
                add(*pending.Set);
        }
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
    for (const fs::path& file : places.PendingFiles()) {
        Before::Pending& pending = before.Pendings.emplace_back(Before::Pending{file, {}});
        try {
            pending.Set = state::ReadState(file);
        } catch (const std::runtime_error&) {
            // a pending state is saved whole or not at all; one that is not a state names nothing
        }
    }
    return before;
}

// Whether any of the states' images is among those named.
bool NamesAnyOf(const std::vector<std::optional<std::string>>& named, const state::State& state) {
    const std::vector<std::string> images = state.Images();
    return std::ranges::any_of(named, [&](const std::optional<std::string>& image) {
        return image && std::ranges::find(images, *image) != images.end();
    });
}

// Settles what runs cut short left, from what the desktop names, where it can be read back: the
// newest set whose image it names is completed, its state kept as the last (a run cut off after
// the desktop took its image was the user's own doing, never their choice of another picture);
// a set whose image it names nowhere goes. Gives whether some setting names none of our images:
// a picture the user chose; the desktop is asked that alone where `refresh` wants to know.
bool SettleWhatTheDesktopShows(const desktops::Route& route, const state::Places& places,
                               bool refresh, Before& before,
                               const protocol::StatusFunction& status) {
    const auto ours = [&](const std::optional<state::State>& state) {
        return state && state->Desktop == route.Name;
    };
    std::vector<std::string> images;
    std::optional<state::State> any;
    const auto add = [&](const state::State& state) {
        for (const std::string& image : state.Images())
            images.push_back(image);
        if (!any)
            any = state;
    };
    if (ours(before.Last))
        add(*before.Last);
    bool cutShort = false;
    for (const Before::Pending& pending : before.Pendings) {
        if (ours(pending.Set)) {
            add(*pending.Set);
            cutShort = true;
        }
    }
    if (!any || (!cutShort && !refresh))
        return false;
    std::optional<std::vector<std::optional<std::string>>> named;
    try {
        named = desktops::NamedImages(route, any->Shown(), images);
    } catch (const std::runtime_error&) {
        return false; // a desktop that cannot be asked now is not taken to have changed
    }
    if (!named)
        return false;
    const Before::Pending* newest = nullptr;
    for (const Before::Pending& pending : before.Pendings) {
        if (!ours(pending.Set))
            continue;
        if (!NamesAnyOf(*named, *pending.Set))
            state::DropPending(pending.File);
        else if (newest == nullptr || pending.Set->SetAt >= newest->Set->SetAt)
            newest = &pending;
    }
    if (newest != nullptr) {
        try {
            state::CompletePending(places, newest->File, *newest->Set);
            before.Last = newest->Set;
            status("The set cut off after the desktop took its image is completed");
        } catch (const std::exception& error) {
            status(protocol::Warning("A set cut off after the desktop took its image could not "
                                     "be completed: " +
                                     QString::fromStdString(error.what())));
        }
    }
    std::erase_if(before.Pendings, [&](const Before::Pending& pending) {
        return ours(pending.Set) && !std::filesystem::exists(pending.File);
    });
    return std::ranges::any_of(*named, [](const auto& image) { return !image.has_value(); });
}

// What the desktop's screens take: each screen's render, one spanned across them, or the first
// screen's for all.
struct Drawing {
    std::vector<screens::Screen> Screens; // those the images are for
    bool Spanned = false;
    // Those rendered: the screens, or for a span the parts it is composed of.
    std::vector<screens::Screen> Parts;

    Drawing(const desktops::Family& family, const std::vector<screens::Screen>& screens)
        : Screens(screens) {
        Spanned = family.Images == desktops::Family::Takes::SpannedImage && screens.size() > 1;
        if (family.Images == desktops::Family::Takes::OneImage)
            Screens.resize(1);
        screens::CheckDrawable(Screens, Spanned);
        Parts = Spanned ? screens::SpanParts(Screens) : Screens;
    }

    std::vector<render::Canvas> Canvases() const {
        std::vector<render::Canvas> canvases;
        for (const screens::Screen& part : Parts)
            canvases.push_back({QSize(part.Width, part.Height),
                                Spanned ? screens::SpanOf(Screens).Scale : part.Scale});
        return canvases;
    }

    // How to encode each image file to keep, the one for all screens first.
    std::vector<std::function<QByteArray()>> Files(const render::Rendering& rendering) const {
        if (Spanned)
            return {[this, &rendering] {
                return render::EncodeSpanned(Screens, Parts, rendering.Images);
            }};
        std::vector<std::function<QByteArray()>> files;
        for (const QImage& image : rendering.Images)
            files.emplace_back([image] { return render::EncodePng(image); });
        return files;
    }

    // The thumbnail of the one for all screens.
    QByteArray Thumbnail(const render::Rendering& rendering) const {
        return Spanned ? render::EncodeSpannedThumbnail(Screens, Parts, rendering.Images)
                       : render::EncodeThumbnail(rendering.Images.front());
    }
};

// How the user had the desktop show its picture, its placing and the picture each setting names:
// what our first set on this desktop found, or what it shows now that the user has chosen a
// background since. A setting that names an image of ours names none of the user's.
struct UsersBackground {
    std::string Options;
    std::vector<std::string> Pictures;
};

UsersBackground UsersOwn(const desktops::Route& route, const Before& before,
                         const state::Places& places) {
    if (before.Last && before.Last->Desktop == route.Name &&
        before.Last->DailyRefresh != state::State::Refresh::UsersChoice)
        return {before.Last->UsersOptions, before.Last->UsersPictures};
    UsersBackground users{desktops::PictureOptions(route), {}};
    std::vector<std::string> ours;
    for (const fs::path& image : before.Images())
        ours.push_back(image.string());
    try {
        for (const std::string& picture :
             desktops::ShownPictures(route, {}).value_or(std::vector<std::string>{})) {
            const fs::path file = desktops::FileShown(route, picture);
            const bool mine = desktops::NamesAny(route, picture, ours) ||
                              (!file.empty() && file.parent_path() == places.ImageFolder);
            users.Pictures.push_back(mine ? "" : picture);
        }
    } catch (const std::exception&) {
        // nothing to put back: the set says what is wrong with the tool
    }
    return users;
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
                       const UsersBackground& users) {
    state::State next;
    next.Page = QFileInfo(request.Page).absoluteFilePath().toStdString();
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

} // namespace

void SetPageAsBackground(const month::SetRequest& given, const desktops::Route& route,
                         const platform::Environment& environment,
                         const protocol::StatusFunction& status) {
    // 1. Everything that can be checked is checked before anything is changed; one run at a time.
    const state::Places places = state::Places::For(environment);
    Check(given, places);
    const state::RunLock lock(
        places.LockFile(), protocol::LockPatience, [&] { status(state::RunLock::WaitingLine); },
        protocol::LockHeldAtMost);
    // Ended before the lock's keeper lets the lock go, whatever holds the run up.
    const process::Deadline wholeRun(protocol::OneRun, RunTooLong());

    // 2. What the desktop may show now: what runs cut short left is settled first. A refresh
    // stops where the user chose another background.
    Before before = ReadBefore(places, status);
    const std::optional<state::State> last = before.Last;
    const bool usersChoice =
        SettleWhatTheDesktopShows(route, places, given.Refresh, before, status);
    if (given.Refresh && before.Last && usersChoice) {
        refresh::StopForTheUsersChoice(*before.Last, route, places, environment, status);
        return;
    }
    if (!before.Damaged)
        state::RemoveImagesExcept(places.ImageFolder, before.Images());
    // The last page set again: a set completed above set a page of its own, the one to show.
    month::SetRequest request = given;
    if (request.FromState && before.Last != last) {
        const month::SetRequest completed =
            refresh::RefreshRequest(*before.Last, environment, status);
        request.Page = completed.Page;
        request.Inputs = completed.Inputs;
        request.KeptInputsUnread = completed.KeptInputsUnread;
    }

    // 3. The page: the month's is written, its calendars read, while the engine starts; then it
    // is drawn for each screen, the engine started once.
    const Drawing drawing(*route.Desktops, request.Screens);
    const UsersBackground users = UsersOwn(route, before, places);
    std::future<month::ShownPage> page =
        std::async(std::launch::async, [&] { return month::PageToShow(request, places, status); });
    const render::Rendering rendering =
        render::RenderForRun(request, drawing.Canvases(), status, [&] { return page.get(); });

    // 4. The images and the state that names them, on disk for good before the desktop names
    // them. They are encoded side by side.
    std::vector<std::future<QByteArray>> encoding;
    std::vector<fs::path> paths;
    for (const std::function<QByteArray()>& file : drawing.Files(rendering)) {
        encoding.push_back(std::async(std::launch::async, file));
        paths.push_back(state::ReserveImagePath(places.ImageFolder));
    }
    const QByteArray thumbnail = drawing.Thumbnail(rendering);
    const state::State next = NextState(request, route, before, paths, users);
    std::vector<QByteArray> pngs;
    for (auto& png : encoding)
        pngs.push_back(png.get());
    state::PendingSet pending(places, next, request.Inputs, pngs, thumbnail);

    // 5. The desktop. What it refused is undone, or kept where it may show it.
    status("Setting the " + PathText(route.Name) + " background ...");
    try {
        if (const auto refusal = desktops::SetBackground(route, next.Shown());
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
        pending.Commit(before.PendingFiles());
        std::vector<fs::path> kept = before.Images();
        kept.insert(kept.end(), paths.begin(), paths.end());
        state::RemoveImagesExcept(places.ImageFolder, kept);
    } catch (const std::exception& error) {
        status(protocol::Warning("The background is set, but its state could not be kept: " +
                                 QString::fromStdString(error.what())));
    }
    refresh::KeepTheRefreshGoing(next, request.Calendars, places, environment,
                                 QCoreApplication::applicationFilePath(), status);
    status("Set as the " + PathText(route.Name) + " background: " + ImagesText(next, drawing) +
           (rendering.NotForThisMonth ? " (the page is not for the current month)" : ""));
}

} // namespace dayvane::wallpaper
