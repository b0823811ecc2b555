/*
 * Installs the Plasma wallpaper package in the user's data folder and builds the address that
 * tells it which page to show. Three files come from resources built into the program and a
 * fourth, the script, is generated by the render code. The address carries the page's finish as
 * query values, so a set can change how the page looks without installing anything again.
 */
#include "wallpaper/live/plasma_wallpaper.h"

#include "platform/saved_file.h"
#include "wallpaper/desktops/family.h"
#include "wallpaper/render/page_scripts.h"

#include <QFile>

#include <stdexcept>

// Resources linked from a static library are registered by hand.
static void RegisterPlasmaWallpaper() {
    // The macro declares a function, which has to be at global scope to link, hence this helper
    // outside the namespace.
    Q_INIT_RESOURCE(plasma);
}

namespace dayvane::wallpaper::live {

namespace {

QByteArray Resource(const QString& name) {
    RegisterPlasmaWallpaper();
    QFile file(":/dayvane/live/plasma/" + name);
    // A logic_error, since a missing resource is a fault of the build and not of the user's
    // system.
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("The Plasma wallpaper's " + name.toStdString() + " is not built in");
    return file.readAll();
}

void Write(const std::filesystem::path& file, const QByteArray& text) {
    platform::MakeFolders(file.parent_path());
    platform::SaveFile(file,
                       std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                       "write the Plasma wallpaper");
}

} // namespace

std::filesystem::path PlasmaWallpaperFolder(const platform::Environment& environment) {
    return platform::XdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share") / "plasma" /
           "wallpapers" / desktops::PlasmaLiveWallpaper;
}

void InstallPlasmaWallpaper(const platform::Environment& environment) {
    const std::filesystem::path folder = PlasmaWallpaperFolder(environment);
    // The names serve both as resource paths and as places in the folder, so the two layouts must
    // match. Each install writes the files over again.
    for (const char* file : {"metadata.json", "contents/config/main.xml", "contents/ui/main.qml"})
        Write(folder / file, Resource(file));
    Write(folder / "contents" / "ui" / "live.js", render::LivePageScriptFromAddress().toUtf8());
}

std::string PlasmaPageAddress(const std::string& drawn, const render::Finish& finish,
                              long long setAt) {
    const auto flag = [](bool on) { return on ? "1" : "0"; };
    std::string address = desktops::FileUri(drawn) + "?cover=" + flag(finish.Cover) +
                          "&today=" + flag(finish.ShowToday) +
                          "&readable=" + flag(finish.ReadableText);
    // The first day brings the key and later ones a comma: days 3 and 17, with cover and readable
    // on, today off and set at 1700000000, give
    // ?cover=1&today=0&readable=1&marks=3,17&set=1700000000. With no days the key is absent.
    for (qsizetype n = 0; n < finish.MarkedDays.size(); ++n)
        address += (n ? "," : "&marks=") + std::to_string(finish.MarkedDays[n]);
    return address + "&set=" + std::to_string(setAt);
}

} // namespace dayvane::wallpaper::live
