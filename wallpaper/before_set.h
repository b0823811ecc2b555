#pragma once

#include "wallpaper/desktops/route.h"
#include "wallpaper/protocol/status.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the desktop may show before a set, and what the user had it show.
namespace dayvane::wallpaper {

// What the desktop may show before this run: the image of the last state, and those runs cut
// short between setting the desktop and keeping their state may have left it with.
struct Before {
    std::optional<state::State> Last;
    // The state could not be read: any image of ours may be the one shown.
    bool Damaged = false;
    struct Pending {
        std::filesystem::path File;
        std::optional<state::State> Set; // none where the file is not a state
    };
    std::vector<Pending> Pendings;

    std::vector<std::filesystem::path> PendingFiles() const;
    std::vector<std::filesystem::path> Images() const;
};

// A damaged state is said, and counts as none.
Before ReadBefore(const state::Places& places, const protocol::StatusFunction& status);

// Settles what runs cut short left, from what the desktop names, where it can be read back: the
// newest set whose image it names is completed, its state kept as the last (a run cut off after
// the desktop took its image was the user's own doing, never their choice of another picture);
// a set whose image it names nowhere goes. Gives whether some setting names none of our images:
// a picture the user chose; the desktop is asked that alone where `refresh` wants to know.
bool SettleWhatTheDesktopShows(const desktops::Route& route, const state::Places& places,
                               bool refresh, Before& before,
                               const protocol::StatusFunction& status);

// How the user had the desktop show its picture, its placing and the picture each setting names:
// what our first set on this desktop found, or what it shows now that the user has chosen a
// background since. A setting that names an image of ours names none of the user's.
struct UsersBackground {
    std::string Options;
    std::vector<std::string> Pictures;
};

UsersBackground UsersOwn(const desktops::Route& route, const Before& before,
                         const state::Places& places);

} // namespace dayvane::wallpaper
