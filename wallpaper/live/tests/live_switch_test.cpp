// --live on and off, and --stop, in sessions of their own: KDE Plasma's wallpaper of ours, its
// files and the script its shell is sent through a stand-in for dbus-send; and the desktops that
// do not let the page live, which say why and change nothing.
#include "wallpaper/live/tests/live_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;

// The script of each call of the stand-in dbus-send, in order: its last argument, which the
// stand-in keeps whole in a file of its own.
std::vector<std::string> Scripts(const CompanionSession& session) {
    std::vector<std::string> scripts;
    const std::string kept = ReadBytes(session.Path() / "scripts");
    for (std::size_t at = 0, end; (end = kept.find('\x1e', at)) != std::string::npos; at = end + 1)
        scripts.push_back(kept.substr(at, end - at));
    return scripts;
}

bool LiveChosen(const CompanionSession& session) {
    return QSettings(Text(session.Path() / "config" / "dayvane" / "background.conf"),
                     QSettings::IniFormat)
        .value("Live", false)
        .toBool();
}

class PlasmaSession : public testing::Test {
protected:
    PlasmaSession() {
        session_.Set("XDG_CURRENT_DESKTOP", "KDE");
        session_.AddTool("dbus-send", "for last; do :; done\nprintf '%s\\036' \"$last\" >> '" +
                                          (session_.Path() / "scripts").string() + "'");
        session_.AddTool("plasma-apply-wallpaperimage");
        page_ = WriteMarchPage(session_);
    }

    // Qt 5's QML module that shows web pages, where Plasma's wallpapers find their modules.
    void WithWebEngine() {
        fs::create_directories(session_.Path() / "qml" / "QtWebEngine");
        WriteBytes(session_.Path() / "qml" / "QtWebEngine" / "qmldir", "module QtWebEngine\n");
        session_.Set("QML2_IMPORT_PATH", Text(session_.Path() / "qml"));
    }

    fs::path Wallpaper() const {
        return session_.Path() / "data" / "plasma" / "wallpapers" / "com.tamrik.Dayvane.Live";
    }

    CompanionSession session_;
    QString page_;
};

TEST_F(PlasmaSession, ShowsThePageThroughOurWallpaperAndGivesThePictureBack) {
    WithWebEngine();
    CompanionRun run = session_.Run({"--live", "on"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Output, "The page is live on the KDE Plasma desktop; it shows once a background "
                          "is set\n");
    EXPECT_TRUE(LiveChosen(session_));
    EXPECT_TRUE(Scripts(session_).empty()) << "a set with no background to show";

    // The wallpaper's package, as Plasma finds a user's own.
    const QJsonObject metadata =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(Wallpaper() / "metadata.json")))
            .object();
    EXPECT_EQ(metadata["KPlugin"].toObject()["Id"].toString(), "com.tamrik.Dayvane.Live");
    EXPECT_EQ(metadata["KPackageStructure"].toString(), "Plasma/Wallpaper");
    EXPECT_EQ(metadata["X-Plasma-MainScript"].toString(), "ui/main.qml");
    const std::string qml = ReadBytes(Wallpaper() / "contents" / "ui" / "main.qml");
    for (const char* part :
         {"import QtWebEngine", "wallpaper.configuration.Image", "wallpaper.configuration.Page",
          "sourceUrl: Qt.resolvedUrl(\"live.js\")", "onJavaScriptDialogRequested"})
        EXPECT_NE(qml.find(part), std::string::npos) << part;
    const std::string config = ReadBytes(Wallpaper() / "contents" / "config" / "main.xml");
    EXPECT_NE(config.find("<entry name=\"Page\""), std::string::npos);
    const std::string script = ReadBytes(Wallpaper() / "contents" / "ui" / "live.js");
    EXPECT_NE(script.find("finishLivePage(livePageOptions(location.search"), std::string::npos);
    EXPECT_NE(script.find("Incorrect Month for Calender !"), std::string::npos);

    // A set gives each desktop our wallpaper: its image beneath, and the page drawn.
    run = session_.Run({"--today", "2027-03-14", page_});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    std::vector<std::string> scripts = Scripts(session_);
    ASSERT_EQ(scripts.size(), 1u);
    const std::string address =
        "file://" + page_.toStdString() + "?cover=1&today=1&readable=1&set=";
    EXPECT_NE(scripts[0].find("var live = \"" + address), std::string::npos) << scripts[0];
    EXPECT_NE(scripts[0].find("desktop.wallpaperPlugin = \"com.tamrik.Dayvane.Live\";"),
              std::string::npos);

    // Off: Plasma's own picture wallpaper, with the image of the last set.
    run = session_.Run({"--live", "off"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.endsWith("The page is a picture on the desktop again\n"));
    EXPECT_FALSE(LiveChosen(session_));
    scripts = Scripts(session_);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[1].find("var live = \"\";"), std::string::npos) << scripts[1];

    // Off already: --stop leaves a background the user may have chosen in Plasma alone.
    run = session_.Run({"--stop"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(Scripts(session_).size(), 2u);
}

// --stop ends the page live and gives Plasma the picture back; the choice stays, and the next
// set shows the page live again.
TEST_F(PlasmaSession, StopEndsItUntilTheNextSet) {
    WithWebEngine();
    ASSERT_EQ(session_.Run({"--live", "on"}).ExitCode, 0);
    ASSERT_EQ(session_.Run({"--today", "2027-03-14", page_}).ExitCode, 0);
    const CompanionRun run = session_.Run({"--stop"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(LiveChosen(session_));
    std::vector<std::string> scripts = Scripts(session_);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[1].find("var live = \"\";"), std::string::npos) << scripts[1];

    ASSERT_EQ(session_.Run({"--today", "2027-03-14", page_}).ExitCode, 0);
    scripts = Scripts(session_);
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_NE(scripts[2].find("com.tamrik.Dayvane.Live"), std::string::npos);
}

struct Refusal {
    const char* Name;
    const char* Desktop;
    const char* Says;
};

class LiveRefused : public testing::TestWithParam<Refusal> {};

// Where the desktop does not let the page live, --live on says why, and what would make it
// possible, and changes nothing.
TEST_P(LiveRefused, SaysWhyAndChangesNothing) {
    if (std::string(GetParam().Desktop) == "KDE" && SystemHasQml5WebEngine())
        GTEST_SKIP() << "this computer has qml-module-qtwebengine";
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", GetParam().Desktop);
    for (const char* tool : {"gsettings", "plasma-apply-wallpaperimage"})
        session.AddTool(tool);
    const CompanionRun run = session.Run({"--live", "on"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, QString("dayvane-wallpaper: ") + GetParam().Says + "\n");
    EXPECT_FALSE(LiveChosen(session));
    EXPECT_FALSE(fs::exists(session.Path() / "config" / "autostart"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, LiveRefused,
    testing::Values(Refusal{"Gnome", "GNOME",
                            "GNOME draws its own desktop above any program's window, so the page "
                            "stays a picture; only an extension of GNOME's own could show it "
                            "live."},
                    Refusal{"PlasmaWithoutWebEngine", "KDE",
                            "KDE Plasma can show the page live once the package "
                            "qml-module-qtwebengine is installed; until then it stays a "
                            "picture."}),
    [](const auto& tested) { return std::string(tested.param.Name); });

TEST(LiveSwitch, TakesOnOrOff) {
    CompanionSession session;
    const CompanionRun run = session.Run({"--live", "maybe"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Errors.startsWith("dayvane-wallpaper: --live takes on or off"))
        << run.Errors.toStdString();
}

} // namespace
} // namespace dayvane::test
