// sway, and the wlroots compositors that speak its protocol and say so by its socket: each
// output is given its own image.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

namespace {

// swaymsg hands sway one command line. sway splits it into words at blanks outside double
// quotes and takes the quotes off, keeping a backslash before a quote; then it expands the
// background's path as a shell word (wordexp), where $(...) and `...` would run. So the path
// goes in single quotes for the expansion, a ' as '\'' and a " as '\"', and all of it in double
// quotes for the splitting.
std::string QuotedPath(const std::string& path) {
    std::string quoted = "\"'";
    for (const char c : path) {
        if (c == '\'')
            quoted += R"('\'')";
        else if (c == '"')
            quoted += R"('\"')";
        else
            quoted += c;
    }
    return quoted + "'\"";
}

// An output's name is only split into words: double quotes, with a backslash before a quote.
std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

const Family Sway{
    .Desktops = {{"sway", "sway"}},
    .Tool = "swaymsg",
    .OfferedUnnamed =
        [](const platform::Environment& environment) {
            return environment.Variable("SWAYSOCK").has_value() &&
                   !platform::FindProgram(environment, "swaymsg").empty();
        },
    .Images = Family::Takes::ImagePerScreen,
    .Set =
        [](const screens::Backdrop& backdrop, const std::string&) {
            // Every output first, for those the screens do not name; each named one then wins.
            // One command line, so that swaybg starts once; sway splits it at the semicolons
            // outside quotes.
            std::vector<std::string> line = {"output", "*", "bg", QuotedPath(backdrop.Whole),
                                             "fill"};
            for (const screens::ScreenImage& screen : backdrop.Screens) {
                if (!screen.Where.Name.empty())
                    line.insert(line.end(), {";", "output", QuotedName(screen.Where.Name), "bg",
                                             QuotedPath(screen.Image), "fill"});
            }
            return std::vector<process::Command>{{"swaymsg", line}};
        },
};

} // namespace dayvane::wallpaper::desktops
