// KDE Plasma: each screen's desktop is given its image by the shell's scripting interface, over
// D-Bus, or, where the page is live, our wallpaper with the page and the image beneath; where the
// shell refuses scripts (a locked desktop, a shell without the interface), its own tool sets the
// first screen's image on every screen. What it shows cannot be read back.
#include "wallpaper/desktops/family.h"

#include <sstream>

namespace dayvane::wallpaper::desktops {

namespace {

// The shell numbers its screens its own way: each desktop finds its screen's image by the
// screen's place and size. Paths go in as file: URIs, which hold nothing a script string could
// take for its end; the live page's address is one, with options of letters and numbers. Where
// it is given, each desktop shows the page over its screen's image, through our wallpaper.
std::string WallpaperScript(const screens::Backdrop& backdrop) {
    std::ostringstream script;
    script << "var screens = [";
    for (const screens::ScreenImage& screen : backdrop.Screens) {
        const screens::Screen& where = screen.Where;
        script << '[' << where.X << ',' << where.Y << ',' << where.Width << ',' << where.Height
               << ",\"" << FileUri(screen.Image) << "\"],";
    }
    script << "];\n"
           << "var whole = \"" << FileUri(backdrop.Whole) << "\";\n"
           << "var live = \"" << backdrop.LivePage << "\";\n"
           << R"(var all = desktops();
for (var i = 0; i < all.length; ++i) {
  var desktop = all[i];
  var place = screenGeometry(desktop.screen);
  var image = whole;
  for (var j = 0; j < screens.length; ++j) {
    var s = screens[j];
    if (place.x == s[0] && place.y == s[1] && place.width == s[2] && place.height == s[3])
      image = s[4];
  }
  if (live) {
    desktop.wallpaperPlugin = ")"
           << PlasmaLiveWallpaper << R"(";
    desktop.currentConfigGroup = ["Wallpaper", ")"
           << PlasmaLiveWallpaper << R"(", "General"];
    desktop.writeConfig("Image", image);
    desktop.writeConfig("Page", live);
  } else {
    desktop.wallpaperPlugin = "org.kde.image";
    desktop.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    desktop.writeConfig("Image", image);
  }
}
)";
    return script.str();
}

} // namespace

const Family Plasma{
    .Desktops = {{"kde", "KDE Plasma"}},
    .Tool = "plasma-apply-wallpaperimage",
    .Images = Family::Takes::ImagePerScreen,
    .Set =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<process::Command>{
                {"dbus-send",
                 {"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                  "org.kde.PlasmaShell.evaluateScript", "string:" + WallpaperScript(backdrop)}}};
        },
    .Otherwise =
        [](const screens::Backdrop& backdrop) {
            return std::vector<process::Command>{{"plasma-apply-wallpaperimage", {backdrop.Whole}}};
        },
};

} // namespace dayvane::wallpaper::desktops
