// GNOME and its kin (Unity, Budgie, Pantheon), Cinnamon and MATE: keys of their own schemas,
// set and read back with gsettings. They take one image for all screens: with several screens
// it is composed of each screen's at its place and spanned across them.
#include "wallpaper/desktops/family.h"

#include <cctype>
#include <string>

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

// A key read back set to what it printed: `set` takes a value as `get` prints it.
process::Command PutShownKey(const ReadBackCommand& setting, const std::string& shown) {
    const std::vector<std::string>& get = setting.Asks.Arguments; // get SCHEMA KEY
    return {"gsettings", {"set", get.at(1), get.at(2), shown}};
}

// A string as gsettings prints it: 'text', or "text" where it holds a ', a backslash before a
// quote or a backslash of its own.
std::string Unquoted(const std::string& shown) {
    if (shown.size() < 2 || (shown.front() != '\'' && shown.front() != '"') ||
        shown.back() != shown.front())
        return {};
    std::string text;
    for (std::size_t n = 1; n + 1 < shown.size(); ++n) {
        if (shown[n] == '\\' && n + 2 < shown.size())
            ++n;
        text += shown[n];
    }
    return text;
}

// The file a printed file: URI names, its escapes read.
std::string FileOfUri(const std::string& shown) {
    const std::string uri = Unquoted(shown);
    if (!uri.starts_with("file://"))
        return {};
    std::string path;
    for (std::size_t n = 7; n < uri.size(); ++n) {
        const auto digit = [&](std::size_t at) {
            return std::isxdigit(static_cast<unsigned char>(uri[at])) != 0;
        };
        if (uri[n] == '%' && n + 2 < uri.size() && digit(n + 1) && digit(n + 2)) {
            path += static_cast<char>(std::stoi(uri.substr(n + 1, 2), nullptr, 16));
            n += 2;
        } else {
            path += uri[n];
        }
    }
    return path;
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
    .PutShown = PutShownKey,
    .FileShown = FileOfUri,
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
    .PutShown = PutShownKey,
    .FileShown = FileOfUri,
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
    .PutShown = PutShownKey,
    .FileShown = Unquoted,
    .ReadPlacing = Get(MateSchema, Placing),
    .PutPlacing = PutPlacing<MateSchema>,
};

} // namespace dayvane::wallpaper::desktops
