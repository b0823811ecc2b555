// dayvane-wallpaper --output: the page as the engine draws it, script run, at the right size.
#include "calendar/generate_command.h"
#include "calendar/month_layout.h"
#include "calendar/progress_bar.h"
#include "wallpaper/tests/companion.h"
#include "wallpaper/tests/page_pixels.h"

#include <QImage>

#include <gtest/gtest.h>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;
using calendar::Month;

struct RenderCase {
    const char* Name;
    int Scale; // the screen's device pixels to each CSS pixel
    const char* Today;
    bool Highlighted;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
    *out << c.Name;
}

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, DrawsThePageAsItsScriptLeavesIt) {
    const RenderCase& given = GetParam();
    CompanionSession session;
    session.UseScreen(800, 600, given.Scale);
    const std::string page = session.WritePage(Month::February, 2015);
    const QString image = QString::fromStdString((session.Path() / "out.png").string());

    const CompanionRun run = session.Run({"--output", image, "--size", "1024x768", "--today",
                                          given.Today, QString::fromStdString(page)});

    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.endsWith("Wrote " + image + "\n")) << run.Output.toStdString();
    EXPECT_EQ(run.Output.contains("The page is not for the current month"), !given.Highlighted);
    const QImage picture(image);
    ASSERT_EQ(picture.size(), QSize(1024, 768) * given.Scale);
    // The 10th, a Tuesday: today's colour exactly when the page is for this month.
    EXPECT_GT(PixelsNear(picture, DayBox(Month::February, 2015, 10, given.Scale),
                         given.Highlighted ? Blue : Lime),
              20 * given.Scale);
    EXPECT_EQ(PixelsNear(picture, DayBox(Month::February, 2015, 10, given.Scale),
                         given.Highlighted ? Lime : Blue),
              0);
    EXPECT_GT(PixelsNear(picture, DayBox(Month::February, 2015, 11, given.Scale), Lime),
              20 * given.Scale);
    EXPECT_GT(PixelsNear(picture, TitleBox(given.Scale), Red), 100 * given.Scale);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RenderTest,
    testing::Values(RenderCase{"TodayInTheMonth", 1, "2015-02-10", true},
                    RenderCase{"TodayInTheMonthAtTwiceTheScale", 2, "2015-02-10", true},
                    RenderCase{"TodayInAnotherMonth", 1, "2015-03-10", false},
                    RenderCase{"TodayInTheMonthOfAnotherYear", 1, "2026-02-10", true}),
    [](const testing::TestParamInfo<RenderCase>& param) { return param.param.Name; });

TEST(Render, TakesThePrimaryScreensSizeInDevicePixels) {
    for (const int scale : {1, 2}) {
        CompanionSession session;
        session.UseScreen(800, 600, scale);
        const QString image = QString::fromStdString((session.Path() / "out.png").string());
        const CompanionRun run = session.Run(
            {"--output", image, QString::fromStdString(session.WritePage(Month::May, 2015))});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        EXPECT_EQ(QImage(image).size(), QSize(800, 600) * scale) << "at scale " << scale;
    }
}

// A landscape picture behind a portrait screen covers it, centred and cropped, as a desktop's
// picture does; the page's own tiling, which repeats it with a seam, is kept where the user turns
// the option off.
TEST(Render, ThePictureCoversAPortraitScreen) {
    for (const bool cover : {true, false}) {
        CompanionSession session;
        session.UseScreen(1080, 1920, 1);
        QImage picture(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            const int red = 255 * y / (picture.height() - 1);
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(red, 0, 255 - red));
        }
        const fs::path file = session.Path() / "picture.png";
        picture.save(Text(file));
        calendar::CalendarSettings settings;
        settings.DestinationText = (session.Path() / "page.html").string();
        settings.YearText = "2015";
        settings.MonthIndex = Month::May;
        settings.BackgroundImage = file.string();
        calendar::ProgressRange bar;
        const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2015};
        calendar::Generate(settings, {}, {bar, [](const auto&, const auto&) {}, dates});
        fs::create_directories(session.Path() / "config" / "dayvane");
        WriteBytes(session.Path() / "config" / "dayvane" / "background.conf",
                   std::string("[General]\nCoverScreen=") + (cover ? "true" : "false") + "\n");
        const QString image = Text(session.Path() / "out.png");

        const CompanionRun run = session.Run(
            {"--output", image, "--today", "2015-05-10", Text(settings.DestinationText)});

        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const QImage shown(image);
        ASSERT_EQ(shown.size(), QSize(1080, 1920));
        // At the right edge, beside every text: the picture's red grows downwards throughout,
        // or starts again below its own height.
        const auto red = [&](int y) { return qRed(shown.pixel(1075, y)); };
        if (cover) {
            EXPECT_LE(std::abs(red(1081) - red(1079)), 4);
            EXPECT_GT(red(1915), 240);
            EXPECT_LT(red(4), 15);
        } else {
            EXPECT_GT(red(1079) - red(1081), 200) << "the tiles meet at 1080";
        }
    }
}

// The design faces are drawn in the stand-ins the window uses, through the aliases that the
// program finds beside itself when run from the build tree.
TEST(Render, DrawsADesignFaceInItsStandIn) {
    CompanionSession session;
    const auto render = [&](const std::string& face, const std::string& fontConfig) {
        session.Set("FONTCONFIG_FILE", QString::fromStdString(fontConfig));
        const QString image = QString::fromStdString((session.Path() / "out.png").string());
        const CompanionRun run =
            session.Run({"--output", image, "--size", "1024x768", "--today", "2015-05-01",
                         QString::fromStdString(session.WritePage(Month::May, 2015, face))});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return QImage(image);
    };
    const QImage standIn = render("AR PL UMing TW", "");
    const QImage aliased = render("\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "");
    const QImage unaliased =
        render("\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "/etc/fonts/fonts.conf");
    EXPECT_EQ(aliased, standIn);
    EXPECT_NE(unaliased, standIn);
}

} // namespace
} // namespace dayvane::test
