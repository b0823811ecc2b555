#pragma once

#include <QColor>
#include <QDate>
#include <QString>

namespace dayvane::wallpaper::render {

// The scripts the render gives the page it draws, kept as files in scripts/ (linted and tested
// in a browser as what they are). Each call runs its files inside a function of its own, so that
// nothing they name reaches the page's own script, and gives what the call returns.

// Marks the page's top left pixel in `colour` until FinishPicture takes the mark away.
QString MarkerScript(QRgb colour);
// The page's clock reads noon of `day`.
QString ClockScript(QDate day);
// Today's message shown and fitted (where `showToday`), every text outlined (where
// `readableText`), the marker gone; gives how many lines of the message were left out.
QString FinishScript(bool showToday, bool readableText);

} // namespace dayvane::wallpaper::render
