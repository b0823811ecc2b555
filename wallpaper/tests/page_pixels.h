#pragma once

#include "calendar/calendar_settings.h"

#include <QImage>
#include <QRect>
#include <QSize>

// Where things are drawn on a page at the top left for 1024 x 768, and how to find them.
namespace dayvane::test {

inline const QRgb Blue = qRgb(0, 0, 255); // the message colour, which the script gives today
inline const QRgb Lime = qRgb(0, 255, 0); // the date colour
inline const QRgb Red = qRgb(255, 0, 0);  // the standard colour of the title

// How many pixels of the area have the colour, within anti-aliasing's reach of it.
int PixelsNear(const QImage& image, QRect area, QRgb colour);

// The box a day's number is drawn in, drawn `scale` times, on a screen of `page` CSS pixels.
QRect DayBox(calendar::Month month, int year, int day, int scale = 1, QSize page = {1024, 768});

// The title, at 45% of the page each way.
QRect TitleBox(int scale = 1);

} // namespace dayvane::test
