#pragma once

#include "wallpaper/desktop_route.h"

#include <QDBusMessage>
#include <QString>

namespace dayvane::wallpaper {

// Makes the image the background through the route's own tool or the desktop portal. Raises
// std::runtime_error with the tool's complaint when the desktop does not take it.
void SetBackground(const Route& route, const QString& image);

// The portal's request for an open image file, `token` naming the request's answer.
QDBusMessage PortalRequest(int imageFd, const QString& token);

} // namespace dayvane::wallpaper
