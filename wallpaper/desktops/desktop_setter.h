#pragma once

#include "wallpaper/desktops/route.h"
#include "wallpaper/screens/screen.h"

#include <QDBusMessage>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dayvane::wallpaper::desktops {

// The desktop did not take the whole image, with the tool's complaint.
class SetFailure : public std::runtime_error {
public:
    SetFailure(const std::string& complaint, bool touched)
        : std::runtime_error(complaint), touched_(touched) {}
    // Whether some of the desktop's settings may already name the image.
    bool Touched() const { return touched_; }

private:
    bool touched_;
};

// Makes the backdrop the background through the route's own tool, or the desktop portal; where
// the tool refuses, through the family's lesser way, if it has one, and then gives the refusal.
// Raises SetFailure when the desktop does not take it.
std::optional<std::string> SetBackground(const Route& route, const screens::Backdrop& backdrop);

// Whether the desktop shows the backdrop now, read back through its own tool; nothing where the
// desktop cannot be read back. Raises std::runtime_error when the tool fails.
std::optional<bool> ShowsImage(const Route& route, const screens::Backdrop& backdrop);

// For each of the desktop's settings that name its picture, read back through its own tool as
// for `backdrop`: the one of `images` it names, or nothing where it names none of them (a picture
// of the user's). Nothing where the desktop cannot be read back; raises std::runtime_error when
// the tool fails.
std::optional<std::vector<std::optional<std::string>>>
NamedImages(const Route& route, const screens::Backdrop& backdrop,
            const std::vector<std::string>& images);

// What each of the desktop's settings that name its picture names now, as the desktop prints it,
// read back as for `backdrop`; nothing where the desktop cannot be read back. Raises
// std::runtime_error when the tool fails.
std::optional<std::vector<std::string>> ShownPictures(const Route& route,
                                                      const screens::Backdrop& backdrop);

// Gives each of those settings the value `shown` holds for it (as ShownPictures gave it), where
// it holds one. Raises process::CommandFailure.
void PutPictures(const Route& route, const screens::Backdrop& backdrop,
                 const std::vector<std::string>& shown);

// Whether a value ShownPictures gave names one of `images`.
bool NamesAny(const Route& route, const std::string& shown, const std::vector<std::string>& images);

// The file a value ShownPictures gave names, or nothing where it names no file.
std::string FileShown(const Route& route, const std::string& shown);

// Whether the user has chosen another background on the desktop since `backdrop`, the last one
// of ours. A desktop that cannot be read back, or not now, keeps being set.
bool ChangedOnTheDesktop(const Route& route, const screens::Backdrop& backdrop);

// How the desktop places its picture now ('zoom', 'spanned', as gsettings prints it), where a
// set changes that; else, or where it cannot be read, nothing.
std::string PictureOptions(const Route& route);
// Puts back what PictureOptions gave, where it gave something. Raises CommandFailure.
void PutBackPictureOptions(const Route& route, const std::string& options);

// The desktop portal's half, over D-Bus (portal_bus.cpp): sets the image, raising SetFailure;
// and the request it sends for an open image file, `token` naming the request's answer.
void SetThroughPortal(const QString& image);
QDBusMessage PortalRequest(int imageFd, const QString& token);

} // namespace dayvane::wallpaper::desktops
