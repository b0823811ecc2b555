/*
 * Carries out a desktop family's table of functions: it sets the background and asks the desktop
 * what it names now. A set goes through the portal, through the family's own SetHere, or through
 * commands built from the probe's output, with Otherwise as a second attempt. The functions that
 * read back each probe afresh and take the settings in the order ReadBack gives them, which lets
 * PutPictures match the values of ShownPictures by position. No state is kept here between calls.
 */
#include "wallpaper/desktops/desktop_setter.h"

#include "wallpaper/desktops/family.h"

#include "wallpaper/process/child_process.h"
#include <QLoggingCategory>

#include <algorithm>

namespace dayvane::wallpaper::desktops {

namespace {

Q_LOGGING_CATEGORY(desktopsLog, "dayvane.desktops")

std::string ProbeOutput(const Family& family) {
    // A family without a probe hands an empty text to its Set and ReadBack.
    return family.Probe ? process::RunCommand(*family.Probe) : std::string();
}

std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs the commands in order. Once one has run, the desktop may name the image in some of its
// settings.
void RunAll(const std::vector<process::Command>& commands, bool touched = false) {
    for (const process::Command& command : commands) {
        try {
            process::RunCommand(command);
        } catch (const process::CommandFailure& failure) {
            // With two commands, a refusal of the first gives false and a refusal of the second
            // gives true, because the first has run. A failure that is no refusal gives true even
            // on the first.
            throw SetFailure(failure.what(), touched || !failure.Refused());
        }
        touched = true;
    }
}

} // namespace

std::optional<bool> ShowsImage(const Route& route, const screens::Backdrop& backdrop) {
    const Family& family = *route.Desktops;
    if (family.ReadBack == nullptr)
        return std::nullopt;
    for (const ReadBackCommand& command : family.ReadBack(backdrop, ProbeOutput(family))) {
        // One setting that names something else settles the answer, and the rest are not asked.
        // Where GNOME has its dark key, both keys must name the image.
        if (!family.Names(WithoutTrailingBlanks(process::RunCommand(command.Asks)), command.Image))
            return false;
    }
    return true;
}

std::optional<std::vector<std::optional<std::string>>>
NamedImages(const Route& route, const screens::Backdrop& backdrop,
            const std::vector<std::string>& images) {
    const Family& family = *route.Desktops;
    if (family.ReadBack == nullptr)
        return std::nullopt;
    std::vector<std::optional<std::string>> named;
    for (const ReadBackCommand& command : family.ReadBack(backdrop, ProbeOutput(family))) {
        const std::string shown = WithoutTrailingBlanks(process::RunCommand(command.Asks));
        // The earliest of `images` that matches wins. A setting that names none still gets an
        // entry, so the result keeps one place for each setting.
        const auto found = std::ranges::find_if(
            images, [&](const std::string& image) { return family.Names(shown, image); });
        named.push_back(found == images.end() ? std::nullopt : std::optional(*found));
    }
    return named;
}

std::optional<std::vector<std::string>> ShownPictures(const Route& route,
                                                      const screens::Backdrop& backdrop) {
    const Family& family = *route.Desktops;
    // PutPictures needs the same two functions, so a desktop that gives values here can also take
    // them back.
    if (family.ReadBack == nullptr || family.PutShown == nullptr)
        return std::nullopt;
    std::vector<std::string> shown;
    for (const ReadBackCommand& command : family.ReadBack(backdrop, ProbeOutput(family)))
        shown.push_back(WithoutTrailingBlanks(process::RunCommand(command.Asks)));
    return shown;
}

void PutPictures(const Route& route, const screens::Backdrop& backdrop,
                 const std::vector<std::string>& shown) {
    const Family& family = *route.Desktops;
    if (family.ReadBack == nullptr || family.PutShown == nullptr)
        return;
    const std::vector<ReadBackCommand> settings = family.ReadBack(backdrop, ProbeOutput(family));
    // The settings may have changed in number since the values were read, so the shorter list ends
    // the loop: with two settings and one value, the second setting stays as it is.
    for (std::size_t n = 0; n < settings.size() && n < shown.size(); ++n) {
        if (!shown[n].empty())
            process::RunCommand(family.PutShown(settings[n], shown[n]));
    }
}

bool NamesAny(const Route& route, const std::string& shown,
              const std::vector<std::string>& images) {
    return std::ranges::any_of(
        images, [&](const std::string& image) { return route.Desktops->Names(shown, image); });
}

std::string FileShown(const Route& route, const std::string& shown) {
    const Family& family = *route.Desktops;
    return family.FileShown != nullptr ? family.FileShown(shown) : std::string();
}

bool ChangedOnTheDesktop(const Route& route, const screens::Backdrop& backdrop) {
    try {
        const std::optional<bool> shows = ShowsImage(route, backdrop);
        qCDebug(desktopsLog) << route.Name.c_str() << "shows our image:"
                             << (shows ? (*shows ? "yes" : "no") : "cannot be asked");
        // Only a clear no counts as a change; a desktop without read-back gives false, like one
        // that still shows the image.
        return shows && !*shows;
    } catch (const std::runtime_error&) {
        return false; // a desktop that cannot be asked now is not taken to have changed
    }
}

std::optional<std::string> SetBackground(const Route& route, const screens::Backdrop& backdrop) {
    const Family& family = *route.Desktops;
    // Past this test the family has a Tool or a SetHere.
    if (family.ThroughPortal()) {
        SetThroughPortal(QString::fromStdString(backdrop.Whole));
        return std::nullopt;
    }
    if (family.SetHere != nullptr) {
        try {
            family.SetHere(backdrop);
        } catch (const std::runtime_error& error) {
            // Nothing is changed before the whole picture is drawn.
            throw SetFailure(error.what(), false);
        }
        return std::nullopt;
    }
    std::vector<process::Command> commands;
    try {
        // The probe and the building of commands come before any command of the set runs, so a
        // failure here leaves the settings untouched. It also ends the call: Otherwise follows
        // only a failure in RunAll.
        commands = family.Set(backdrop, ProbeOutput(family));
    } catch (const std::runtime_error& error) {
        throw SetFailure(error.what(), false);
    }
    try {
        RunAll(commands);
    } catch (const SetFailure& failure) {
        if (family.Otherwise == nullptr)
            throw;
        qCDebug(desktopsLog) << route.Name.c_str()
                             << "refused the set, its lesser way follows:" << failure.what();
        // What the first attempt touched is passed on, so if this way fails as well, its
        // SetFailure still tells that a setting may name the image.
        RunAll(family.Otherwise(backdrop), failure.Touched());
        return failure.what();
    }
    return std::nullopt;
}

std::string PictureOptions(const Route& route) {
    const Family& family = *route.Desktops;
    if (!family.ReadPlacing)
        return "";
    try {
        return WithoutTrailingBlanks(process::RunCommand(*family.ReadPlacing));
    } catch (const process::CommandFailure&) {
        return ""; // nothing to put back: the set says what is wrong with the tool
    }
}

void PutBackPictureOptions(const Route& route, const std::string& options) {
    const Family& family = *route.Desktops;
    // PictureOptions gives an empty text when it read nothing, and that must not be set as a
    // placing.
    if (family.PutPlacing != nullptr && !options.empty())
        process::RunCommand(family.PutPlacing(options));
}

} // namespace dayvane::wallpaper::desktops
