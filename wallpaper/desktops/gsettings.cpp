// GNOME and its kin (Unity, Budgie, Pantheon), Cinnamon and MATE: keys of their own schemas,
// set and read back with gsettings. They take one image for all screens: with several screens
// it is composed of each screen's at its place and spanned across them.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

namespace {

constexpr char GnomeSchema[] = "org.gnome.desktop.background";
constexpr char CinnamonSchema[] = "org.cinnamon.desktop.background";
constexpr char MateSchema[] = "org.mate.background";

process::Command Set(const char* schema, const char* key, const std::string& value) {
    return {"gsettings", {"set", schema, key, value}};
}

process::Command Get(const char* schema, const char* key) {
    return {"gsettings", {"get", schema, key}};
}

ReadBackCommand Get(const char* schema, const char* key, const std::string& image) {
    return {Get(schema, key), image};
}

// How the picture is placed. The image is rendered at the screens' sizes, so filling the
// screen, or spanning the screens, keeps it pixel for pixel.
constexpr const char* Placing = "picture-options";

process::Command SetPlacing(const char* schema, const screens::Backdrop& backdrop) {
    return Set(schema, Placing, backdrop.Screens.size() > 1 ? "spanned" : "zoom");
}

// The user's placing put back, as gsettings printed it: `set` takes it so.
template <const char* Schema> process::Command PutPlacing(const std::string& placing) {
    return Set(Schema, Placing, placing);
}

std::vector<process::Command> SetGnome(const screens::Backdrop& backdrop, const std::string& keys) {
    const std::string uri = FileUri(backdrop.Whole);
    std::vector<process::Command> commands = {Set(GnomeSchema, "picture-uri", uri)};
    // GNOME 42 and later shows this one in dark style; older schemas lack it.
    if (HasLine(keys, "picture-uri-dark"))
        commands.push_back(Set(GnomeSchema, "picture-uri-dark", uri));
    commands.push_back(SetPlacing(GnomeSchema, backdrop));
    return commands;
}

bool NamesUri(const std::string& shown, const std::string& image) {
    return shown == "'" + FileUri(image) + "'";
}

} // namespace

const Family Gnome{
    .Desktops = {{"gnome", "GNOME"},
                 {"unity", "Unity"},
                 {"budgie", "Budgie"},
                 {"pantheon", "Pantheon"}},
    .Tool = "gsettings",
    .Images = Family::Takes::SpannedImage,
    .Probe = process::Command{"gsettings", {"list-keys", GnomeSchema}},
    .Set = SetGnome,
    // The user may choose a picture for either style: a choice in either stops the refresh.
    .ReadBack =
        [](const screens::Backdrop& backdrop, const std::string& keys) {
            std::vector<ReadBackCommand> commands = {
                Get(GnomeSchema, "picture-uri", backdrop.Whole)};
            if (HasLine(keys, "picture-uri-dark"))
                commands.push_back(Get(GnomeSchema, "picture-uri-dark", backdrop.Whole));
            return commands;
        },
    .Names = NamesUri,
    .ReadPlacing = Get(GnomeSchema, Placing),
    .PutPlacing = PutPlacing<GnomeSchema>,
};

const Family Cinnamon{
    .Desktops = {{"x-cinnamon", "Cinnamon"}},
    .Tool = "gsettings",
    .Images = Family::Takes::SpannedImage,
    .Set =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<process::Command>{
                Set(CinnamonSchema, "picture-uri", FileUri(backdrop.Whole)),
                SetPlacing(CinnamonSchema, backdrop)};
        },
    .ReadBack =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<ReadBackCommand>{Get(CinnamonSchema, "picture-uri", backdrop.Whole)};
        },
    .Names = NamesUri,
    .ReadPlacing = Get(CinnamonSchema, Placing),
    .PutPlacing = PutPlacing<CinnamonSchema>,
};

const Family Mate{
    .Desktops = {{"mate", "MATE"}},
    .Tool = "gsettings",
    .Images = Family::Takes::SpannedImage,
    .Set =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<process::Command>{
                Set(MateSchema, "picture-filename", backdrop.Whole),
                SetPlacing(MateSchema, backdrop)};
        },
    .ReadBack =
        [](const screens::Backdrop& backdrop, const std::string&) {
            return std::vector<ReadBackCommand>{
                Get(MateSchema, "picture-filename", backdrop.Whole)};
        },
    .Names = [](const std::string& shown,
                const std::string& image) { return shown == "'" + image + "'"; },
    .ReadPlacing = Get(MateSchema, Placing),
    .PutPlacing = PutPlacing<MateSchema>,
};

} // namespace dayvane::wallpaper::desktops
