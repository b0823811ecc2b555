#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

namespace dayvane::wallpaper::render {

// The scripts the render gives the page it draws, kept as files in scripts/ (linted and tested
// in a browser as what they are). Each call runs its files inside a function of its own, so that
// nothing they name reaches the page's own script, and gives what the call returns.

// Marks the page's top left pixel in `colour` until FinishPicture takes the mark away.
QString MarkerScript(QRgb colour);
// The page's clock reads noon of `day`.
QString ClockScript(QDate day);
// How a picture is finished before it is grabbed.
struct Finish {
    // The background picture covers the screen, centred and cropped, instead of the page's tiles.
    bool Cover = true;
    // Today's message shown and fitted.
    bool ShowToday = true;
    // Every text on a panel that makes it read over the picture.
    bool ReadableText = true;
    // The days marked beneath their numbers: those with events.
    QList<int> MarkedDays = {};

    bool operator==(const Finish&) const = default;
};

// The picture finished as asked and the marker gone; gives how many lines of today's message
// were left out.
QString FinishScript(const Finish& finish);

// The page as the desktop itself, given at the document's creation: finished as its picture is
// once loaded, today's message shown until the pointer rests on another day, its wrong-month
// alert kept from opening.
QString LivePageScript(const Finish& finish);
// The same for a desktop that shows the page's file with the options in its address
// ("?cover=1&today=1&readable=1"), as the Plasma wallpaper does.
QString LivePageScriptFromAddress();

} // namespace dayvane::wallpaper::render
