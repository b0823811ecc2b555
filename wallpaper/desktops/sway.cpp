// sway, and the wlroots compositors that speak its protocol and say so by its socket: each
// output is given its own image.
#include "wallpaper/desktops/family.h"

#include <algorithm>
#include <stdexcept>

namespace dayvane::wallpaper::desktops {

namespace {

// What sway 1.7 does with the command line swaymsg hands it: it splits it into commands at
// semicolons and into words at blanks, outside quotes, a backslash keeping the quote or blank
// after it; takes off the quotes, keeping every backslash; puts each of its variables ($mod, as
// the user's configuration sets them) in place of its name, even within quotes. Then it joins a
// background's words with one blank, puts a backslash between any two blanks in a row, and expands
// the result as a shell word (wordexp), where $(...) and `...` would run. A control character
// never reaches it whole: swaymsg takes a line break for the end of a command.
bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// The path as one shell word in double quotes: its characters in single quotes, but for those
// sway would act on, each set outside them after a backslash, which both sway and the shell read
// as "this one as it is" (a blank there never stands beside another, and a variable's $ is
// never taken for one).
std::string QuotedPath(const std::string& path) {
    if (std::ranges::any_of(path, IsControl))
        throw std::runtime_error("sway cannot be given the image " + path +
                                 ": its name holds a line break or another control character");
    std::string word = "\"";
    bool quoted = false;
    for (const char c : path) {
        const bool apart = c == '\'' || c == '"' || c == '\\' || c == ' ' || c == '$';
        if (apart == quoted) {
            word += '\'';
            quoted = !quoted;
        }
        if (apart)
            word += '\\';
        word += c;
    }
    return word + (quoted ? "'\"" : "\"");
}

// An output's name is only split into words, never expanded: each run of it in the quotes that
// keep it as it is, a ' within double quotes and a " within single ones. sway keeps every
// backslash and replaces its variables, so a name with either cannot be given to it.
std::string QuotedName(const std::string& name) {
    if (std::ranges::any_of(name, [](char c) { return IsControl(c) || c == '\\' || c == '$'; }))
        throw std::runtime_error("sway cannot be given the screen " + name +
                                 ": its name holds a backslash, a $ or a control character, which "
                                 "sway does not take as they are");
    std::string quoted;
    char quote = 0;
    for (const char c : name) {
        const char needed = c == '\'' ? '"' : c == '"' ? '\'' : quote == 0 ? '"' : quote;
        if (needed != quote) {
            if (quote != 0)
                quoted += quote;
            quoted += needed;
            quote = needed;
        }
        quoted += c;
    }
    return quote == 0 ? "\"\"" : quoted + quote;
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
            // outside quotes. Whatever sway could not take whole is refused before any is sent.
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
