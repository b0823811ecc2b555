/*
 * Works out what earlier runs may have left on the desktop, and which background was the user's
 * own. ReadBefore gathers the last state and the pending ones into a Before;
 * SettleWhatTheDesktopShows compares those of this desktop with the images its settings name,
 * completes or drops pending sets, and brings the same Before up to date. UsersOwn takes the
 * user's background from the last state where that still holds, and otherwise asks the desktop.
 */
#include "wallpaper/before_set.h"

#include "wallpaper/desktops/desktop_setter.h"
#include "wallpaper/state/pending_set.h"

#include <QString>

#include <algorithm>

namespace dayvane::wallpaper {

namespace fs = std::filesystem;

namespace {

// Whether any of the states' images is among those named.
bool NamesAnyOf(const std::vector<std::optional<std::string>>& named, const state::State& state) {
    const std::vector<std::string> images = state.Images();
    return std::ranges::any_of(named, [&](const std::optional<std::string>& image) {
        // A setting that names no image is an empty optional and matches nothing.
        return image && std::ranges::find(images, *image) != images.end();
    });
}

} // namespace

std::vector<fs::path> Before::PendingFiles() const {
    std::vector<fs::path> files;
    for (const Pending& pending : Pendings)
        files.push_back(pending.File);
    return files;
}

std::vector<fs::path> Before::Images() const {
    std::vector<fs::path> images;
    // Images of other desktops' states are included and repeated names are kept.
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
        // The entry is added before its file is read, so a file that is not a state still appears
        // in PendingFiles, just without a Set.
        Before::Pending& pending = before.Pendings.emplace_back(Before::Pending{file, {}});
        try {
            pending.Set = state::ReadState(file);
        } catch (const std::runtime_error&) {
            // a pending state is saved whole or not at all; one that is not a state names nothing
        }
    }
    return before;
}

bool SettleWhatTheDesktopShows(const desktops::Route& route, const state::Places& places,
                               bool refresh, Before& before,
                               const protocol::StatusFunction& status) {
    // A state set on another desktop cannot be judged by what this one names, so it is neither
    // completed nor dropped here.
    const auto ours = [&](const std::optional<state::State>& state) {
        return state && state->Desktop == route.Name;
    };
    std::vector<std::string> images;
    std::optional<state::State> any;
    const auto add = [&](const state::State& state) {
        for (const std::string& image : state.Images())
            images.push_back(image);
        // Keeps the first state found: the last one if it is of this desktop, else the first
        // pending one. It supplies what was shown for the question below.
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
    // With no state of this desktop there is nothing to compare. Without a set cut short, the
    // desktop is asked just for a refresh.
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
    // Points into before.Pendings, so that vector must not change until the completion below is
    // over.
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
            // Reached after the completion succeeded; if it throws, Last stays as it was.
            before.Last = newest->Set;
            status("The set cut off after the desktop took its image is completed");
        } catch (const std::exception& error) {
            status(protocol::Warning("A set cut off after the desktop took its image could not "
                                     "be completed: " +
                                     QString::fromStdString(error.what())));
        }
    }
    // Goes by whether the file still exists, so a set that could not be dropped or completed stays
    // listed while its file remains.
    std::erase_if(before.Pendings, [&](const Before::Pending& pending) {
        return ours(pending.Set) && !std::filesystem::exists(pending.File);
    });
    // One setting without an image of ours is enough: {a.png, none} gives true, {a.png, a.png}
    // gives false.
    return std::ranges::any_of(*named, [](const auto& image) { return !image.has_value(); });
}

UsersBackground UsersOwn(const desktops::Route& route, const Before& before,
                         const state::Places& places) {
    // Until the user chooses anew, what the last state recorded is carried on, since the desktop
    // may now name our own image.
    if (before.Last && before.Last->Desktop == route.Name &&
        before.Last->DailyRefresh != state::State::Refresh::UsersChoice)
        return {before.Last->UsersOptions, before.Last->UsersPictures};
    // Stands outside the try below, so a failure here reaches the caller, while a failure to read
    // the pictures leaves the list as far as it got.
    UsersBackground users{desktops::PictureOptions(route), {}};
    std::vector<std::string> ours;
    for (const fs::path& image : before.Images())
        ours.push_back(image.string());
    try {
        for (const std::string& picture :
             desktops::ShownPictures(route, {}).value_or(std::vector<std::string>{})) {
            const fs::path file = desktops::FileShown(route, picture);
            // An image in our folder counts as ours even when no state remembers it.
            const bool mine = desktops::NamesAny(route, picture, ours) ||
                              (!file.empty() && file.parent_path() == places.ImageFolder);
            // A blank keeps the place of its setting: our image followed by /p/b.png becomes {"",
            // "/p/b.png"}.
            users.Pictures.push_back(mine ? "" : picture);
        }
    } catch (const std::exception&) {
        // nothing to put back: the set says what is wrong with the tool
    }
    return users;
}

} // namespace dayvane::wallpaper
