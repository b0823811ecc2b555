// Every text of the picture reads over any image: outlined in the shade, black or white, that
// stands furthest from its colour; the page itself and its colours are not touched.
#include "calendar/generate_command.h"
#include "calendar/generate_inputs.h"
#include "calendar/progress_bar.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/page_pixels.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;
using calendar::Month;

double Luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double Contrast(QRgb a, QRgb b) {
    const double first = Luminance(a) + 0.05, second = Luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

// Whether `pixel` is the text's own edge: its colour drawn part way over `shade`.
bool Blend(QRgb pixel, QRgb text, QRgb shade) {
    double share = -1;
    using Channel = int (*)(QRgb);
    for (const Channel part : {Channel{qRed}, Channel{qGreen}, Channel{qBlue}}) {
        const int span = part(shade) - part(text);
        if (span == 0) {
            if (std::abs(part(pixel) - part(text)) > 3)
                return false;
            continue;
        }
        const double own = static_cast<double>(part(pixel) - part(text)) / span;
        if (own < -0.02 || own > 1.02 || (share >= 0 && std::abs(own - share) > 0.06))
            return false;
        share = own;
    }
    return true;
}

struct Measured {
    int TextPixels = 0;
    double Lowest = 100; // the lowest contrast of the text against what meets it
};

// For each pixel of exactly the text's colour, the pixels two steps away: each is the text, its
// edge, or what is behind the text, whose contrast with the text counts.
Measured MeasureText(const QImage& image, QRgb text) {
    const QRgb shade = Contrast(text, qRgb(0, 0, 0)) >= Contrast(text, qRgb(255, 255, 255))
                           ? qRgb(0, 0, 0)
                           : qRgb(255, 255, 255);
    Measured measured;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (text & 0xFFFFFF))
                continue;
            ++measured.TextPixels;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != 2)
                        continue;
                    const QRgb behind = image.pixel(x + dx, y + dy);
                    if (!Blend(behind, text, shade))
                        measured.Lowest = std::min(measured.Lowest, Contrast(text, behind));
                }
            }
        }
    }
    return measured;
}

// A picture behind the calendar: one colour, or a busy photo of small blocks of any colour.
QImage Picture(const char* kind) {
    QImage picture(1366, 768, QImage::Format_RGB32);
    if (std::string(kind) == "black" || std::string(kind) == "white") {
        picture.fill(std::string(kind) == "black" ? Qt::black : Qt::white);
        return picture;
    }
    QRandomGenerator random(20270315);
    QPainter painter(&picture);
    for (int y = 0; y < picture.height(); y += 6) {
        for (int x = 0; x < picture.width(); x += 6)
            painter.fillRect(x, y, 6, 6, QColor::fromRgb(random.bounded(0x1000000u)));
    }
    return picture;
}

// The background set over `picture`, today's message shown, the outline on or off.
QImage SetOver(const char* picture, bool outlined) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", "KDE");
    session.AddTool("plasma-apply-wallpaperimage");
    const fs::path image = session.Path() / "picture.png";
    Picture(picture).save(QString::fromStdString(image.string()));
    calendar::GenerateInputs inputs;
    inputs.Settings.DestinationText = (session.Path() / "page.html").string();
    inputs.Settings.YearText = "2027";
    inputs.Settings.MonthIndex = Month::March;
    inputs.Settings.BackgroundImage = image.string();
    inputs.Dates = {platform::ShortDateOrder::YearMonthDay, '/'};
    inputs.Messages.Append(15, "Dentist at 10<BR>");
    calendar::ProgressRange bar;
    calendar::Generate(inputs.Settings, inputs.Messages,
                       {bar, [](const auto&, const auto&) {}, {inputs.Dates, 2027}});
    fs::create_directories(session.Path() / "config" / "dayvane");
    WriteBytes(session.Path() / "config" / "dayvane" / "background.conf",
               std::string("[General]\nShowToday=true\nReadableText=") +
                   (outlined ? "true" : "false") + "\n");
    const CompanionRun run = session.Run({"--size", "1366x768", "--today", "2027-03-15",
                                          QString::fromStdString(inputs.Settings.DestinationText)});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QImage(QString::fromStdString(wallpaper::state::ReadState(session.StateFile())->Image));
}

class ReadableText : public testing::TestWithParam<const char*> {};

TEST_P(ReadableText, EveryTextMeetsWhatIsBehindItAtFourAndAHalfToOne) {
    const QImage image = SetOver(GetParam(), true);
    ASSERT_FALSE(image.isNull());
    for (const QRgb text : {Red, Lime, Blue}) {
        const Measured measured = MeasureText(image, text);
        EXPECT_GT(measured.TextPixels, 20) << std::hex << text;
        EXPECT_GE(measured.Lowest, 4.5) << std::hex << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReadableText, testing::Values("black", "white", "photo"));

// Off, the image is the page as it draws itself: today's blue on black is as faint as the user's
// colours make it, and only the texts' surroundings differ from the outlined image.
TEST(ReadableTextOff, LeavesThePageAsItDrawsItself) {
    const QImage plain = SetOver("black", false);
    ASSERT_FALSE(plain.isNull());
    EXPECT_LT(MeasureText(plain, Blue).Lowest, 4.5);

    // Where the outline changes the picture: where it draws its shades or the text itself is
    // (a random photo holds none of those colours), and at their anti-aliased edges.
    const QImage photo = SetOver("photo", false), outlined = SetOver("photo", true);
    ASSERT_EQ(photo.size(), outlined.size());
    const int width = photo.width(), height = photo.height();
    std::vector<bool> drawn(static_cast<std::size_t>(width * height), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = outlined.pixel(x, y) & 0xFFFFFF;
            if (pixel != 0x000000 && pixel != 0xFFFFFF && pixel != (Red & 0xFFFFFF) &&
                pixel != (Lime & 0xFFFFFF) && pixel != (Blue & 0xFFFFFF))
                continue;
            for (int near = std::max(0, y - 2); near <= std::min(height - 1, y + 2); ++near) {
                for (int across = std::max(0, x - 2); across <= std::min(width - 1, x + 2);
                     ++across)
                    drawn[static_cast<std::size_t>(near * width + across)] = true;
            }
        }
    }
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (photo.pixel(x, y) == outlined.pixel(x, y))
                continue;
            ++changed;
            ASSERT_TRUE(drawn[static_cast<std::size_t>(y * width + x)]) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0);
}

} // namespace
} // namespace dayvane::test
