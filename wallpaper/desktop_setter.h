#pragma once

#include "wallpaper/client/route.h"

#include <QDBusMessage>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace dayvane::wallpaper {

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

// Makes the image the background through the route's own tool, or the desktop portal. Raises
// SetFailure when the desktop does not take it.
void SetBackground(const Route& route, const QString& image);

// Whether the desktop shows the image now, read back through its own tool; nothing where the
// desktop cannot be read back. Raises std::runtime_error when the tool fails.
std::optional<bool> ShowsImage(const Route& route, const QString& image);

// Whether the user has chosen another background on the desktop since `image`, the last one of
// ours. A desktop that cannot be read back, or not now, keeps being set.
bool ChangedOnTheDesktop(const Route& route, const std::string& image);

// The desktop portal's half, over D-Bus (portal_bus.cpp): sets the image, raising SetFailure;
// and the request it sends for an open image file, `token` naming the request's answer.
void SetThroughPortal(const QString& image);
QDBusMessage PortalRequest(int imageFd, const QString& token);

} // namespace dayvane::wallpaper
