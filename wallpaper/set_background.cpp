// What setting a background does, step by step.
#include "wallpaper/set_background.h"

#include "wallpaper/client/protocol.h"
#include "wallpaper/desktop_setter.h"
#include "wallpaper/refresh/policy.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/page_to_show.h"
#include "wallpaper/render/png_encoder.h"
#include "wallpaper/state/pending_set.h"
#include "wallpaper/state/run_lock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <ctime>
#include <future>

namespace dayvane::wallpaper {

namespace {

namespace fs = std::filesystem;

QString PathText(const std::string& path) {
    return QString::fromStdString(path);
}

std::string_view Bytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The page must be one the state can name, and readable where it is to be shown; a state that
// is a folder could never be replaced once the desktop shows the new image.
void Check(const RenderRequest& request, const Places& places) {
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
    std::optional<State> Last;
    // The state could not be read: any image of ours may be the one shown.
    bool Damaged = false;
    std::vector<State> Pending;
    std::vector<fs::path> PendingFiles;

    std::vector<fs::path> Images() const {
        std::vector<fs::path> images;
        if (Last)
            images.emplace_back(Last->Image);
        for (const State& state : Pending)
            images.emplace_back(state.Image);
        return images;
    }
};

Before ReadBefore(const Places& places, const StatusFunction& status) {
    Before before;
    // A damaged state is said and replaced: it can name nothing the desktop shows.
    try {
        before.Last = ReadState(places.StateFile);
    } catch (const std::runtime_error& error) {
        before.Damaged = true;
        status(Warning(QString::fromStdString(error.what()) + "; it is written anew"));
    }
    before.PendingFiles = places.PendingFiles();
    for (const fs::path& file : before.PendingFiles) {
        try {
            if (const std::optional<State> pending = ReadState(file))
                before.Pending.push_back(*pending);
        } catch (const std::runtime_error&) {
            // a pending state is saved whole or not at all; one that is not a state names nothing
        }
    }
    return before;
}

State NextState(const RenderRequest& request, const Route& route, const Before& before,
                const fs::path& image, const Rendering& rendering) {
    return {QFileInfo(request.Page).absoluteFilePath().toStdString(), route.Name, image.string(),
            request.Size.width(), request.Size.height(), rendering.Image.devicePixelRatio(),
            before.Last ? before.Last->DailyRefresh : State::Refresh::Off,
            request.Inputs.has_value() || request.KeptInputsUnread,
            // the desktop is pointed at the image right after
            static_cast<std::int64_t>(std::time(nullptr))};
}

// After the desktop refused the new image: where it may already name it, the previous one is
// put back the same way, so that it never names a missing file. Gives the sentence to add.
std::string Undo(const Route& route, const Before& before, PendingSet& pending,
                 const std::string& image, const SetFailure& failure) {
    if (!failure.Touched())
        return "";
    if (!before.Last || before.Last->Desktop != route.Name) {
        pending.Keep();
        return "; the new image stays at " + image + ", which the desktop may show";
    }
    try {
        SetBackground(route, PathText(before.Last->Image));
    } catch (const std::exception& again) {
        pending.Keep();
        return "; the previous background could not be put back either (" +
               std::string(again.what()) + "), so the new image stays at " + image;
    }
    return "; the previous background was put back";
}

} // namespace

void SetPageAsBackground(const RenderRequest& request, const Route& route,
                         const platform::Environment& environment, const StatusFunction& status) {
    // 1. Everything that can be checked is checked before anything is changed; one run at a time.
    const Places places = Places::For(environment);
    Check(request, places);
    const RunLock lock(places.LockFile(), protocol::LockPatience,
                       [&] { status(RunLock::WaitingLine); });

    // 2. What the desktop may show now. A refresh stops where the user chose another background.
    const Before before = ReadBefore(places, status);
    if (request.Refresh && before.Last && ChangedOnTheDesktop(route, before.Last->Image)) {
        StopForTheUsersChoice(*before.Last, places, environment, status);
        return;
    }
    if (!before.Damaged)
        RemoveImagesExcept(places.ImageFolder, before.Images());

    // 3. The page: the month's is written, its calendars read, while the engine starts.
    std::future<QString> page =
        std::async(std::launch::async, [&] { return PageToShow(request, places, status); });
    Rendering rendering = RenderForRun(request, status, [&] { return page.get(); });
    std::future<QByteArray> thumbnail =
        std::async(std::launch::async, EncodeThumbnail, rendering.Image);

    // 4. The image and the state that names it, on disk for good before the desktop names it.
    const State next =
        NextState(request, route, before, ReserveImagePath(places.ImageFolder), rendering);
    const QByteArray png = rendering.Png.get();
    const QByteArray small = thumbnail.get();
    PendingSet pending(places, next, request.Inputs, Bytes(png), Bytes(small));

    // 5. The desktop. What it refused is undone, or kept where it may show it.
    status("Setting the " + PathText(route.Name) + " background ...");
    try {
        SetBackground(route, PathText(next.Image));
    } catch (const SetFailure& failure) {
        throw std::runtime_error(failure.what() +
                                 Undo(route, before, pending, next.Image, failure));
    }

    // 6. The desktop shows the new image: from here on nothing is a failure. A state that cannot
    // be kept stays pending, and the next run keeps the image it names.
    try {
        pending.Commit(before.PendingFiles);
        std::vector<fs::path> kept = before.Images();
        kept.emplace_back(next.Image);
        RemoveImagesExcept(places.ImageFolder, kept);
    } catch (const std::exception& error) {
        status(Warning("The background is set, but its state could not be kept: " +
                       QString::fromStdString(error.what())));
    }
    KeepTheRefreshGoing(next, request.Calendars, places, environment,
                        QCoreApplication::applicationFilePath(), status);
    status("Set as the " + PathText(route.Name) + " background: " + PathText(next.Image) +
           (rendering.NotForThisMonth ? " (the page is not for the current month)" : ""));
}

} // namespace dayvane::wallpaper
