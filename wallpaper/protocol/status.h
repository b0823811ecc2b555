#pragma once

#include "wallpaper/protocol/protocol.h"

#include <QString>

#include <functional>

namespace dayvane::wallpaper::protocol {

// Where a run tells the user what it is doing, one line per step.
using StatusFunction = std::function<void(const QString& line)>;

// A status line that warns.
inline QString Warning(const QString& text) {
    return QString::fromUtf8(WarningPrefix.data(), static_cast<qsizetype>(WarningPrefix.size())) +
           text;
}

} // namespace dayvane::wallpaper::protocol
