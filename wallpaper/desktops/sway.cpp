// sway, and the wlroots compositors that speak its protocol and say so by its socket.
#include "wallpaper/desktops/family.h"

namespace dayvane::wallpaper::desktops {

namespace {

// swaymsg hands sway one command line. sway splits it into words at blanks outside double
// quotes and takes the quotes off, keeping a backslash before a quote; then it expands the
// background's path as a shell word (wordexp), where $(...) and `...` would run. So the path
// goes in single quotes for the expansion, a ' as '\'' and a " as '\"', and all of it in double
// quotes for the splitting.
std::string Quoted(const std::string& path) {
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

} // namespace

const Family Sway{
    {{"sway", "sway"}},
    "swaymsg",
    [](const platform::Environment& environment) {
        return environment.Variable("SWAYSOCK").has_value() &&
               !platform::FindProgram(environment, "swaymsg").empty();
    },
    std::nullopt,
    [](const std::string& image, const std::string&) {
        return std::vector<Command>{{"swaymsg", {"output", "*", "bg", Quoted(image), "fill"}}};
    },
    nullptr,
    nullptr,
};

} // namespace dayvane::wallpaper::desktops
