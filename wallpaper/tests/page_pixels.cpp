/*
 * Turns the calendar layout's percentages into image rectangles, and counts the pixels in a
 * rectangle that are close to a colour.
 */
#include "wallpaper/tests/page_pixels.h"

#include "calendar/month_layout.h"
#include "platform/date_reader.h"

#include <cstdlib>
#include <string>

namespace dayvane::test {

int PixelsNear(const QImage& image, QRect area, QRgb colour) {
    int count = 0;
    // QRect's bottom and right are inclusive; the area isn't clipped, so it must lie within the
    // image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Channel differences are summed: against lime, (0, 200, 0) is 55 away and counts, (0,
            // 195, 0) is 60 away and doesn't.
            if (std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour)) +
                    std::abs(qBlue(pixel) - qBlue(colour)) <
                60)
                ++count;
        }
    return count;
}

QRect DayBox(calendar::Month month, int year, int day, int scale, QSize page) {
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    const calendar::MonthLayout layout = calendar::MakeMonthLayout(
        month, year, calendar::Position::TopLeft,
        calendar::WeekdayOfFirst(month, year, calendar::DateOrder::YearMonthDay, dates));
    for (const calendar::DayCell& cell : calendar::DayCells(layout)) {
        if (cell.Day == day) {
            // Rounds down to a CSS pixel before scaling: 55% of 1366 gives 751, then 1502 at scale
            // 2.
            const int left = std::stoi(std::string(cell.Left)) * page.width() / 100;
            const int top = std::stoi(std::string(cell.Top)) * page.height() / 100;
            return QRect(left * scale, top * scale, 60 * scale, 36 * scale);
        }
    }
    // A day absent from the layout gives an empty rectangle, where PixelsNear counts 0.
    return {};
}

QRect TitleBox(int scale) {
    // 45% of 1024 and 768, rounded down, so it fits only that page size.
    return QRect(460 * scale, 345 * scale, 160 * scale, 45 * scale);
}

} // namespace dayvane::test
