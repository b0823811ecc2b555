// GNOME and its kin (Unity, Budgie, Pantheon), Cinnamon and MATE: keys of their own schemas,
// set and read back with gsettings.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

namespace {

// The image is rendered at the screen's size, so filling keeps it pixel for pixel.
constexpr const char* Options = "zoom";

constexpr const char* GnomeSchema = "org.gnome.desktop.background";
constexpr const char* CinnamonSchema = "org.cinnamon.desktop.background";
constexpr const char* MateSchema = "org.mate.background";

Command Set(const char* schema, const char* key, const std::string& value) {
    return {"gsettings", {"set", schema, key, value}};
}

Command Get(const char* schema, const char* key) {
    return {"gsettings", {"get", schema, key}};
}

std::vector<Command> SetGnome(const std::string& image, const std::string& keys) {
    const std::string uri = FileUri(image);
    std::vector<Command> commands = {Set(GnomeSchema, "picture-uri", uri)};
    // GNOME 42 and later shows this one in dark style; older schemas lack it.
    if (HasLine(keys, "picture-uri-dark"))
        commands.push_back(Set(GnomeSchema, "picture-uri-dark", uri));
    commands.push_back(Set(GnomeSchema, "picture-options", Options));
    return commands;
}

bool NamesUri(const std::string& shown, const std::string& image) {
    return shown == "'" + FileUri(image) + "'";
}

} // namespace

const Family Gnome{
    {{"gnome", "GNOME"}, {"unity", "Unity"}, {"budgie", "Budgie"}, {"pantheon", "Pantheon"}},
    "gsettings",
    nullptr,
    Command{"gsettings", {"list-keys", GnomeSchema}},
    SetGnome,
    // The user may choose a picture for either style: a choice in either stops the refresh.
    [](const std::string& keys) {
        std::vector<Command> commands = {Get(GnomeSchema, "picture-uri")};
        if (HasLine(keys, "picture-uri-dark"))
            commands.push_back(Get(GnomeSchema, "picture-uri-dark"));
        return commands;
    },
    NamesUri,
};

const Family Cinnamon{
    {{"x-cinnamon", "Cinnamon"}},
    "gsettings",
    nullptr,
    std::nullopt,
    [](const std::string& image, const std::string&) {
        return std::vector<Command>{Set(CinnamonSchema, "picture-uri", FileUri(image)),
                                    Set(CinnamonSchema, "picture-options", Options)};
    },
    [](const std::string&) { return std::vector<Command>{Get(CinnamonSchema, "picture-uri")}; },
    NamesUri,
};

const Family Mate{
    {{"mate", "MATE"}},
    "gsettings",
    nullptr,
    std::nullopt,
    [](const std::string& image, const std::string&) {
        return std::vector<Command>{Set(MateSchema, "picture-filename", image),
                                    Set(MateSchema, "picture-options", Options)};
    },
    [](const std::string&) { return std::vector<Command>{Get(MateSchema, "picture-filename")}; },
    [](const std::string& shown, const std::string& image) { return shown == "'" + image + "'"; },
};

} // namespace dayvane::wallpaper::desktops
