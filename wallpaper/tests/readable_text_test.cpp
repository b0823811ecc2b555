// Every text of the picture reads over any photo, in its own colour: measured on the image the
// companion sets, against the same image with the texts' colours made transparent once the
// picture is finished, so that the pixels around each text are exactly what lies behind it.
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

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A picture behind the calendar: one colour, or a busy photo of small blocks of any colour.
QImage Picture(const std::string& kind) {
    QImage picture(1366, 768, QImage::Format_RGB32);
    if (kind == "black" || kind == "white") {
        picture.fill(kind == "black" ? Qt::black : Qt::white);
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

// Makes every text transparent once the render's finishing script has taken its mark away: the
// image then holds what lies behind the texts, the panels under them included.
constexpr const char* Bare = R"(<script>
new MutationObserver((changes, observer) => {
  if (document.getElementById('dayvane-marker')) return;
  observer.disconnect();
  const style = document.createElement('style');
  style.textContent = '* { color: transparent !important; }';
  document.head.appendChild(style);
}).observe(document.documentElement, {childList: true});
</script>)";

// The background set over `picture` on a 1366 x 768 screen at `scale`, today's message and its
// events shown, the texts readable or not, and the same with its texts made transparent.
struct Set {
    QImage Shown;
    QImage Behind;
};

Set SetOver(const std::string& picture, bool readable, int scale = 1, bool behind = true) {
    Set set;
    for (const bool bare : {false, true}) {
        if (bare && !behind)
            break;
        CompanionSession session;
        session.Set("XDG_CURRENT_DESKTOP", "KDE");
        session.AddTool("plasma-apply-wallpaperimage");
        WriteBytes(session.Path() / "screen.json",
                   R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1366,)"
                   R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": )" +
                       std::to_string(scale) + "}]}");
        const fs::path image = session.Path() / "picture.png";
        Picture(picture).save(QString::fromStdString(image.string()));
        calendar::GenerateInputs inputs;
        inputs.Settings.DestinationText = (session.Path() / "page.html").string();
        inputs.Settings.YearText = "2027";
        inputs.Settings.MonthIndex = Month::March;
        inputs.Settings.BackgroundImage = image.string();
        inputs.Dates = {platform::ShortDateOrder::YearMonthDay, '/'};
        inputs.Messages.Append(15, "Dentist at 10<BR>09:30 Team meeting<BR>");
        calendar::ProgressRange bar;
        calendar::Generate(inputs.Settings, inputs.Messages,
                           {bar, [](const auto&, const auto&) {}, {inputs.Dates, 2027}});
        if (bare)
            WriteBytes(inputs.Settings.DestinationText,
                       ReadBytes(inputs.Settings.DestinationText) + Bare);
        fs::create_directories(session.Path() / "config" / "dayvane");
        WriteBytes(session.Path() / "config" / "dayvane" / "background.conf",
                   std::string("[General]\nShowToday=true\nReadableText=") +
                       (readable ? "true" : "false") + "\n");
        const CompanionRun run = session.Run(
            {"--today", "2027-03-15", QString::fromStdString(inputs.Settings.DestinationText)});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const auto state = wallpaper::state::ReadState(session.StateFile());
        (bare ? set.Behind : set.Shown) =
            state
                ? QImage(QString::fromStdString(state->Image)).convertToFormat(QImage::Format_RGB32)
                : QImage();
    }
    return set;
}

// A kind of text: where its lines are drawn on a 1366 x 768 screen at `scale`, and its colour.
struct TextKind {
    const char* Name;
    std::vector<QRect> Where;
    QRgb Colour;
};

std::vector<TextKind> Kinds(int scale) {
    const QSize screen(1366, 768);
    const auto part = [&](double left, double top, double width, double height) {
        return QRect(static_cast<int>(left * screen.width() * scale),
                     static_cast<int>(top * screen.height() * scale),
                     static_cast<int>(width * screen.width() * scale),
                     static_cast<int>(height * screen.height() * scale));
    };
    const auto day = [&](int number) { return DayBox(Month::March, 2027, number, scale, screen); };
    return {
        {"title", {part(0.44, 0.44, 0.2, 0.14)}, Red},
        {"week days", {part(0.04, 0.08, 0.44, 0.07)}, Red},
        {"days", {day(2), day(3), day(9), day(23)}, Lime},
        {"today", {day(15)}, Blue},
        {"message and events", {part(0.55, 0.04, 0.4, 0.14)}, Blue},
    };
}

struct Measured {
    int Ink = 0;        // the pixels its glyphs changed
    double Own = 0;     // the share of them nearer its own colour than to what is behind it
    double Lowest = 99; // its colour's lowest contrast with what lies within three of its glyphs
};

Measured Measure(const Set& set, const TextKind& kind, int scale) {
    const QImage& shown = set.Shown;
    const auto changed = [&](int x, int y) {
        return Distance(shown.pixel(x, y), set.Behind.pixel(x, y));
    };
    const int reach = 3 * scale;
    Measured measured;
    int own = 0;
    for (const QRect& area : kind.Where) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (changed(x, y) <= 24)
                    continue;
                ++measured.Ink;
                // Nearer its colour than what lies behind: drawn by the glyph more than by
                // anything else.
                own += Distance(shown.pixel(x, y), kind.Colour) <
                               Distance(shown.pixel(x, y), set.Behind.pixel(x, y))
                           ? 1
                           : 0;
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= shown.width() || ny >= shown.height() ||
                            changed(nx, ny) > 0)
                            continue;
                        measured.Lowest = std::min(measured.Lowest,
                                                   Contrast(kind.Colour, set.Behind.pixel(nx, ny)));
                    }
                }
            }
        }
    }
    measured.Own = measured.Ink ? static_cast<double>(own) / measured.Ink : 0;
    return measured;
}

struct PictureCase {
    const char* Picture;
    int Scale;
};

class ReadableText : public testing::TestWithParam<PictureCase> {};

TEST_P(ReadableText, EveryTextKeepsItsColourAndMeetsWhatIsBehindItAtFourAndAHalfToOne) {
    const Set set = SetOver(GetParam().Picture, true, GetParam().Scale);
    ASSERT_FALSE(set.Shown.isNull());
    ASSERT_EQ(set.Shown.size(), QSize(1366, 768) * GetParam().Scale);
    for (const TextKind& kind : Kinds(GetParam().Scale)) {
        const Measured measured = Measure(set, kind, GetParam().Scale);
        EXPECT_GT(measured.Ink, 30 * GetParam().Scale * GetParam().Scale) << kind.Name;
        EXPECT_GE(measured.Own, 0.5) << kind.Name;
        EXPECT_GE(measured.Lowest, 4.5) << kind.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReadableText,
                         testing::Values(PictureCase{"black", 1}, PictureCase{"white", 1},
                                         PictureCase{"photo", 1}, PictureCase{"photo", 2}),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return std::string(param.param.Picture) + "At" +
                                    std::to_string(param.param.Scale) + "x";
                         });

// Off, the image is the page as it draws itself over black: today's blue is as faint as the
// user's colours make it, and every pixel is black or a text's colour drawn part way over it.
TEST(ReadableTextOff, LeavesThePageAsItDrawsItself) {
    Set set = SetOver("black", false, 1, false);
    ASSERT_FALSE(set.Shown.isNull());
    set.Behind = QImage(set.Shown.size(), QImage::Format_RGB32);
    set.Behind.fill(Qt::black);
    EXPECT_LT(Measure(set, Kinds(1)[3], 1).Lowest, 4.5);
    for (int y = 0; y < set.Shown.height(); ++y) {
        for (int x = 0; x < set.Shown.width(); ++x) {
            const QRgb pixel = set.Shown.pixel(x, y);
            const int most = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            const bool ofOneText =
                std::ranges::any_of(std::vector<QRgb>{Red, Lime, Blue}, [&](QRgb text) {
                    return Distance(pixel, qRgb(qRed(text) * most / 255, qGreen(text) * most / 255,
                                                qBlue(text) * most / 255)) <= 2;
                });
            ASSERT_TRUE(ofOneText) << x << "," << y << ": " << std::hex << pixel;
        }
    }
}

} // namespace
} // namespace dayvane::test
