#pragma once

#include "platform/environment.h"
#include "wallpaper/process/command.h"
#include "wallpaper/screens/screen.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dayvane::wallpaper::desktops {

// What the image is shown with is checked against what the desktop prints for it.
struct ReadBackCommand {
    process::Command Asks;
    std::string Image; // the image it should name
};

// One family of desktops that are set alike: how it is found, what it is set with, and how
// what it shows is read back. Each family's row is in a file of its own beside this one.
struct Family {
    // Its desktops: the name XDG_CURRENT_DESKTOP gives (in lower case), and the name their users
    // call them by.
    std::vector<std::pair<std::string, std::string>> Desktops = {};
    // The program that sets the background; empty for the desktop portal, reached over D-Bus.
    std::string Tool = {};
    // Whether the family is running where XDG_CURRENT_DESKTOP does not name it (a compositor that
    // speaks sway's protocol, a portal backend that offers wallpapers); none where it must.
    bool (*OfferedUnnamed)(const platform::Environment& environment) = nullptr;
    // What its screens take: one image for all of them; each screen its own; or one image
    // spanned across them, composed of each screen's at its place.
    enum class Takes { OneImage, ImagePerScreen, SpannedImage };
    Takes Images = Takes::OneImage;
    // What must be read before anything is set (the keys the desktop has), if anything.
    std::optional<process::Command> Probe = std::nullopt;
    // The commands that make the backdrop the background, in order, given what the probe
    // printed. Raises std::runtime_error when the probe shows nothing that could take it.
    std::vector<process::Command> (*Set)(const screens::Backdrop& backdrop,
                                         const std::string& probeOutput) = nullptr;
    // The commands whose output says what the desktop shows, given what the probe printed; no
    // function where the desktop cannot be read back.
    std::vector<ReadBackCommand> (*ReadBack)(const screens::Backdrop& backdrop,
                                             const std::string& probeOutput) = nullptr;
    // Whether what a read-back command printed (its trailing blanks taken off) names `image`.
    bool (*Names)(const std::string& shown, const std::string& image) = nullptr;
    // Where the desktop can be read back, the user's own pictures too: the command that makes a
    // read-back setting name what one printed (a value as the desktop printed it), and the file
    // a printed value names, or nothing where it names no file.
    process::Command (*PutShown)(const ReadBackCommand& setting,
                                 const std::string& shown) = nullptr;
    std::string (*FileShown)(const std::string& shown) = nullptr;
    // What is run instead where the desktop refuses Set's commands, if anything: a way that
    // takes less, but takes it.
    std::vector<process::Command> (*Otherwise)(const screens::Backdrop& backdrop) = nullptr;
    // Where a set changes how the desktop places its picture (to span one image across the
    // screens): the command that prints the placing, and the one that puts a printed placing
    // back. The user's own is kept, to be put back once our background is no longer shown.
    std::optional<process::Command> ReadPlacing = std::nullopt;
    process::Command (*PutPlacing)(const std::string& placing) = nullptr;
    // Where no tool sets it and this program does: sets the backdrop, raising
    // std::runtime_error with the sentence that says why it could not.
    void (*SetHere)(const screens::Backdrop& backdrop) = nullptr;

    bool ThroughPortal() const { return Tool.empty() && SetHere == nullptr; }
};

// The Plasma wallpaper of ours that shows the page live, as the shell's scripts name it.
constexpr const char* PlasmaLiveWallpaper = "com.tamrik.Dayvane.Live";

extern const Family Gnome; // GNOME, Unity, Budgie, Pantheon
extern const Family Cinnamon;
extern const Family Mate;
extern const Family Plasma;
extern const Family Xfce;
extern const Family Sway;
extern const Family Lxqt;
extern const Family XRoot; // X window managers that draw no desktop: the root window's picture
extern const Family Portal;
// Every family, in the order a desktop's name is looked for; the portal last.
const std::vector<const Family*>& All();

// A file: URI for an absolute path, every byte outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path);

// Whether the text has the line `wanted`.
bool HasLine(const std::string& text, const std::string& wanted);

} // namespace dayvane::wallpaper::desktops
