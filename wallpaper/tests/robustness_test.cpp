// dayvane-wallpaper as a hostile or unlucky user meets it: runs at once, runs killed, tools that
// fail part-way or hang, pages that misbehave, displays that are gone, sizes out of bounds. The
// background must never name a missing or torn image, and no failure may pass for success.
#include "wallpaper/desktops/family.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/tests/companion.h"

#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <utility>

namespace dayvane::test {
namespace {

using calendar::Month;
namespace fs = std::filesystem;

// The build hands this path in as a macro. Start launches it and EngineProcesses looks for it at
// the beginning of a process's command line, so both count on the same spelling.
const char* const Program = DAYVANE_WALLPAPER_PROGRAM;

// The file a file: URI names, "" for anything else.
std::string FileOfUri(std::string uri) {
    // gsettings prints a string value in single quotes. The length is tested first because front()
    // and back() of an empty string are undefined, and a lone quote would pass as both ends.
    if (uri.size() >= 2 && uri.front() == '\'' && uri.back() == '\'')
        uri = uri.substr(1, uri.size() - 2);
    if (!uri.starts_with("file://"))
        return "";
    return QUrl(QString::fromStdString(uri)).toLocalFile().toStdString();
}

// Decodes the whole file rather than looking at its size: QImage is null for a file that is
// missing or cannot be decoded. The "" that FileOfUri gives for a value that is no file counts as
// no image.
bool IsWholeImage(const std::string& file) {
    return !file.empty() && !QImage(QString::fromStdString(file)).isNull();
}

// A GNOME session whose keys live in a key file of its own, read back with the real gsettings.
class GnomeKeys : public testing::Test {
protected:
    // GLib's keyfile backend keeps the keys in a plain file under the configuration folder, not in
    // dconf's database. The program and the gsettings that Shown runs must both get the session's
    // environment, or they would look at different keys.
    GnomeKeys() {
        session_.Set("XDG_CURRENT_DESKTOP", "GNOME");
        session_.Set("GSETTINGS_BACKEND", "keyfile");
        page_ = Text(session_.WritePage(Month::February, 2015));
    }

    // Asks a fresh gsettings process, so the answer is what was stored and not what a run believes
    // it stored. If the tool fails, its empty output turns into "", which IsWholeImage rejects.
    std::string Shown() const {
        QProcess gsettings;
        gsettings.setProcessEnvironment(session_.Environment());
        gsettings.start("gsettings", {"get", "org.gnome.desktop.background", "picture-uri"});
        gsettings.waitForFinished();
        return FileOfUri(
            QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed().toStdString());
    }

    // Gives "" when no state can be read, as Shown does when no file is named. Two empty answers
    // compare equal, so where that matters a test must check the shown image with IsWholeImage
    // first.
    std::string StateImage() const {
        const auto state = wallpaper::state::ReadState(session_.StateFile());
        return state ? state->Image : "";
    }

    // Starts a run without waiting for it.
    void Start(QProcess& run, const QStringList& arguments) const {
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper,
        // not the test that called it.
        session_.Start(run, Program, arguments);
        ASSERT_TRUE(run.waitForStarted());
    }

    // Keeps three endings apart: the program's own exit code, -1 for a run that a signal ended,
    // and -2 for one still going after two minutes. Neither negative value can be mistaken for an
    // exit code.
    static int ExitOf(QProcess& run) {
        if (!run.waitForFinished(120000))
            return -2;
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

    // Files a run cut short might leave: empty images and temporaries.
    std::vector<fs::path> Leftovers() const {
        std::vector<fs::path> found;
        for (const fs::path& file : session_.Images()) {
            if (fs::file_size(file) == 0 || file.filename().string().ends_with(".tmp"))
                found.push_back(file);
        }
        return found;
    }

    // The runs of one test share this session, so the keys, the state and the images of one run
    // are what the next one finds. The tests build on that order.
    CompanionSession session_;
    QString page_;
};

struct TogetherCase {
    const char* Name;
    bool SecondIsRefresh;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages; without it the struct would be shown as raw bytes. The other case types below do the
// same.
void PrintTo(const TogetherCase& c, std::ostream* out) {
    *out << c.Name;
}

// The parameter comes in through WithParamInterface because TestWithParam is itself derived from
// testing::Test, which GnomeKeys already brings.
class RunsAtOnce : public GnomeKeys, public testing::WithParamInterface<TogetherCase> {};

TEST_P(RunsAtOnce, TakeTurnsAndLeaveTheStatesImageShown) {
    // A refresh takes its page from the state, so one set has to succeed before the rounds begin.
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    // Which of the two processes gets ahead is up to the scheduler, so one round proves little;
    // the rounds are repeated to meet different orders.
    for (int round = 1; round <= 20; ++round) {
        QProcess first, second;
        Start(first, {page_});
        Start(second, GetParam().SecondIsRefresh ? QStringList{"--refresh"} : QStringList{page_});
        ASSERT_EQ(ExitOf(first), 0)
            << "round " << round << ": " << first.readAllStandardError().toStdString();
        ASSERT_EQ(ExitOf(second), 0)
            << "round " << round << ": " << second.readAllStandardError().toStdString();
        // Both runs are over by now, so the keys and the state are at rest. Were the runs to
        // interleave, one could set the keys last and the other write the state last, and the two
        // would name different images.
        const std::string shown = Shown();
        ASSERT_TRUE(IsWholeImage(shown)) << "round " << round << ": " << shown;
        ASSERT_EQ(shown, StateImage()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Gnome, RunsAtOnce,
                         testing::Values(TogetherCase{"TwoSets", false},
                                         TogetherCase{"ARefreshBesideASet", true}));

TEST_F(GnomeKeys, KilledAtAnyMomentLeavesAWholeImageShownAndNothingAfterTheNextRun) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    // The fixed seed repeats the same delays from one test run to the next with the same standard
    // library. Where in the program's work each kill lands still varies with the machine.
    std::mt19937 random(1217);
    std::uniform_int_distribution<int> delayMs(0, 400);
    for (int round = 1; round <= 40; ++round) {
        QProcess run;
        Start(run, {page_});
        // Counted from the moment the process has started, so a delay of 0 hits it at the outset,
        // while a longer one may fall in the drawing, in the change of the keys or after the end.
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        // SIGKILL cannot be caught, so no handler or destructor of the program gets to tidy up.
        kill(static_cast<pid_t>(run.processId()), SIGKILL);
        run.waitForFinished();
        // The state is not compared here, as a kill may fall between writing it and setting the
        // keys. What has to hold at each moment is that the image shown is whole.
        const std::string shown = Shown();
        ASSERT_TRUE(IsWholeImage(shown)) << "round " << round << ": " << shown;
    }
    // A run that is left to finish has to clear what the forty killed ones dropped, and to bring
    // the state and the keys back together.
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Shown(), StateImage());
}

struct StepCase {
    const char* Name;
    int Call;        // of the stand-in gsettings: 1 reads the keys, 2 to 4 set them
    const char* How; // "fail" or "hang"
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.Name;
}

// A stand-in gsettings that keeps the keys in files and misbehaves at one call of a run.
class SetterFailing : public testing::TestWithParam<StepCase> {
protected:
    SetterFailing() {
        session_.Set("XDG_CURRENT_DESKTOP", "GNOME");
        session_.Set("DAYVANE_WALLPAPER_TOOL_TIMEOUT", "1");
        fs::create_directory(session_.Path() / "keys");
        const std::string at = session_.Path().string();
        // Each call adds one to the file count, and the call whose number stands in fail-at
        // misbehaves; while that file is missing, none does. A set call stores its fourth argument
        // under the name in its third. The hanging branch names its shell hang- and the folder, so
        // that the test can find it among the processes; the exit 0 after the sleep keeps that
        // shell from being replaced by sleep, which would lose the name.
        session_.AddTool(
            "gsettings",
            "cd '" + at +
                "'\n"
                "n=$(( $(cat count 2>/dev/null || echo 0) + 1 )); echo $n > count\n"
                "if [ \"$n\" = \"$(cat fail-at 2>/dev/null)\" ]; then\n"
                "  [ \"$(cat how)\" = hang ] && exec sh -c 'sleep 600; exit 0' \"hang-$PWD\"\n"
                "  echo 'the key is locked' >&2; exit 1\n"
                "fi\n"
                "case \"$1\" in\n"
                "  list-keys) printf 'picture-uri\\npicture-uri-dark\\npicture-options\\n';;\n"
                "  set) printf '%s' \"$4\" > \"keys/$3\";;\n"
                "esac");
        page_ = Text(session_.WritePage(Month::February, 2015));
    }

    std::string Key(const char* name) const {
        return FileOfUri("'" + ReadBytes(session_.Path() / "keys" / name) + "'");
    }

    CompanionSession session_;
    QString page_;
};

// The pattern of the closing pgrep is written [h]ang so that it does not match the shell that runs
// it, whose own command line contains the pattern. A status other than 0 means that no such
// process was found.
TEST_P(SetterFailing, LeavesThePreviousImageShownAndFails) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string previous = Key("picture-uri");
    ASSERT_TRUE(IsWholeImage(previous));
    // The first set has already moved the count on. Starting again from 0 makes Call count from
    // the beginning of the run under test.
    WriteBytes(session_.Path() / "count", "0");
    WriteBytes(session_.Path() / "fail-at", std::to_string(GetParam().Call));
    WriteBytes(session_.Path() / "how", GetParam().How);

    const CompanionRun run = session_.Run({page_});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.startsWith("dayvane-wallpaper: gsettings ")) << run.Errors.toStdString();
    EXPECT_EQ(Key("picture-uri"), previous);
    EXPECT_TRUE(IsWholeImage(previous));
    EXPECT_EQ(wallpaper::state::ReadState(session_.StateFile())->Image, previous);
    // Exactly one file: the image drawn for the failed run is gone, and the one still shown has
    // not been cleared away with it.
    EXPECT_EQ(session_.Images(), std::vector<fs::path>{previous});
    // The hanging tool went with its deadline.
    EXPECT_NE(
        std::system(("pgrep -f '[h]ang-" + session_.Path().string() + "' >/dev/null").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, SetterFailing,
                         testing::Values(StepCase{"KeysUnreadable", 1, "fail"},
                                         StepCase{"PictureRefused", 2, "fail"},
                                         StepCase{"DarkPictureRefused", 3, "fail"},
                                         StepCase{"DarkPictureHangs", 3, "hang"},
                                         StepCase{"OptionsRefused", 4, "fail"},
                                         StepCase{"OptionsHang", 4, "hang"}));

// Power cut: the session's folders on an ext4 disk of the test's own; after each run the disk
// is copied as it stands and mounted as a machine that lost power then would find it.
TEST(PowerCut, TheImageTheDesktopNamesIsWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "loop devices need the superuser";
    CompanionSession session;
    const fs::path disk = session.Path() / "disk.img", mounted = session.Path() / "disk",
                   copy = session.Path() / "copy.img", found = session.Path() / "found";
    fs::create_directories(mounted);
    fs::create_directories(found);
    // The commands are chained with &&, so the status is 0 only when the disk was made, formatted
    // and mounted.
    const std::string make = "truncate -s 64M '" + disk.string() + "' && mkfs.ext4 -q '" +
                             disk.string() + "' && mount -o loop '" + disk.string() + "' '" +
                             mounted.string() + "'";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no ext4 disk could be made and mounted on a loop device here";
    // Declared after the session, so it runs before the session's destructor, also when an
    // assertion leaves the test early. The lazy unmount works on a busy disk too, and the
    // complaint about a folder that is not mounted is dropped.
    const auto unmount = qScopeGuard([&] {
        std::system(
            ("umount -l '" + mounted.string() + "' '" + found.string() + "' 2>/dev/null").c_str());
    });
    // These have to point into the mounted disk before the first run, since the copy can show only
    // what was written there.
    for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_STATE_HOME", "state"}})
        session.Set(variable, Text(mounted / folder));
    session.Set("XDG_CURRENT_DESKTOP", "GNOME");
    session.Set("GSETTINGS_BACKEND", "keyfile");
    const QString page = Text(session.WritePage(Month::February, 2015));

    for (int round = 1; round <= 5; ++round) {
        ASSERT_EQ(session.Run({page}).ExitCode, 0);
        // Nothing is synced or unmounted first, on purpose: the copy holds what has reached the
        // disk's file, and data still in the mounted file system's cache is missing from it.
        // Mounting the copy replays the ext4 journal, as a restart would.
        ASSERT_EQ(
            std::system(("cp --sparse=always '" + disk.string() + "' '" + copy.string() +
                         "' && mount -o loop '" + copy.string() + "' '" + found.string() + "'")
                            .c_str()),
            0);
        // Read straight from the copy, as gsettings with this session's environment would answer
        // from the live disk.
        const std::string keys = ReadBytes(found / "config" / "glib-2.0" / "settings" / "keyfile");
        const auto uriAt = keys.find("picture-uri='");
        ASSERT_NE(uriAt, std::string::npos) << keys;
        std::string image = FileOfUri(keys.substr(uriAt + 12, keys.find('\n', uriAt) - uriAt - 12));
        // The key names the file on the live disk, so the mount folder at its front is exchanged:
        // disk/data/x.png becomes found/data/x.png. Without this the test would check the live
        // image and not the copy's.
        image.replace(0, mounted.string().size(), found.string());
        EXPECT_TRUE(IsWholeImage(image)) << "round " << round << ": " << image;
        // The next round overwrites the copy and mounts it on the same folder, so this one has to
        // be released first.
        ASSERT_EQ(std::system(("umount '" + found.string() + "'").c_str()), 0);
    }
}

// The session's processes of the program and of the engine: none may outlive a run. Another
// test's run may be going on beside this one; its environment names another session.
int EngineProcesses(const CompanionSession& session) {
    // The entries of /proc/PID/environ end in a NUL. Keeping it in the search text stops a folder
    // called runtime from matching one called runtime2.
    const std::string ownSession =
        "XDG_RUNTIME_DIR=" + (session.Path() / "runtime").string() + '\0';
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string command = ReadBytes(entry.path() / "cmdline");
        // The program is known by the path its command line starts with, the engine's helper by
        // its name anywhere in it. A NUL is put before the environment so that its first entry,
        // too, is matched from its beginning and not from the middle of a longer name.
        if ((command.find("QtWebEngineProcess") != std::string::npos ||
             command.starts_with(Program)) &&
            ('\0' + ReadBytes(entry.path() / "environ")).find('\0' + ownSession) !=
                std::string::npos)
            ++count;
    }
    return count;
}

struct HostilePageCase {
    const char* Name;
    std::string Body;
    int ExitCode;
    const char* Said; // in the complaint, or in the output of a run that is done
};

void PrintTo(const HostilePageCase& c, std::ostream* out) {
    *out << c.Name;
}

class HostilePage : public testing::TestWithParam<HostilePageCase> {};

TEST_P(HostilePage, EndsWithItsOwnWordsAndLeavesNoProcessBehind) {
    CompanionSession session;
    // Opening a pipe that has no writer blocks, so a program that tried to read this image would
    // never finish. It is made for each case, though one page refers to it.
    ASSERT_EQ(mkfifo((session.Path() / "pipe.jpg").c_str(), 0600), 0);
    const fs::path page = session.Path() / "page.html";
    WriteBytes(page, "<HTML><BODY BGCOLOR=ffffff>" + GetParam().Body +
                         "<div style=\"color:ff0000\">page</div></BODY></HTML>");
    // Taken before the run, so that the check afterwards is for a change in number.
    const int before = EngineProcesses(session);

    const CompanionRun run =
        session.Run({"--output", Text(session.Path() / "out.png"), Text(page)});

    EXPECT_EQ(run.ExitCode, GetParam().ExitCode) << run.Errors.toStdString();
    // A page that was drawn has its remark on standard output; a failed run explains itself on
    // standard error.
    EXPECT_TRUE((run.ExitCode == 0 ? run.Output : run.Errors).contains(GetParam().Said))
        << run.Output.toStdString() << run.Errors.toStdString();
    // Counted as soon as the run has returned, so a helper process that dies a little later
    // already fails the test.
    EXPECT_EQ(EngineProcesses(session), before);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePage,
    testing::Values(
        HostilePageCase{"ImageThatIsAPipe", "<img src=\"pipe.jpg\">", 0,
                        "Left out of the page, as it is not a regular file: "},
        HostilePageCase{"NavigatesAway", "<script>location.href='file:///etc/passwd'</script>", 1,
                        "tried to open another address, file:///etc/passwd"},
        HostilePageCase{"ClosesItself", "<script>window.close()</script>", 1, "closed itself"},
        HostilePageCase{"LoopsForEver", "<script>for (;;) {}</script>", 1,
                        "did not load in time"}));

struct DisplayCase {
    const char* Name;
    const char* Variable;
    const char* Value;
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.Name;
}

class StaleDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(StaleDisplay, IsTakenAsNoneAndThePageRendersOffScreen) {
    CompanionSession session;
    // Qt takes its platform plugin from this variable when it is set, and the display named below
    // would then play no part.
    session.Unset("QT_QPA_PLATFORM");
    session.Set(GetParam().Variable, GetParam().Value);
    const QString image = Text(session.Path() / "out.png");

    const CompanionRun run =
        session.Run({"--output", image, Text(session.WritePage(Month::May, 2015))});

    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The exit code alone would not show that the page was drawn; the image has to load as well.
    EXPECT_FALSE(QImage(image).isNull());
}

INSTANTIATE_TEST_SUITE_P(Gone, StaleDisplay,
                         testing::Values(DisplayCase{"X11", "DISPLAY", ":97"},
                                         DisplayCase{"Wayland", "WAYLAND_DISPLAY", "wayland-97"}));

struct SizeCase {
    const char* Name;
    const char* Size;
    double Scale;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.Name;
}

class SizeOutOfBounds : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeOutOfBounds, IsAUsageErrorAndNothingIsRendered) {
    CompanionSession session;
    session.UseScreen(800, 600, GetParam().Scale);
    const fs::path image = session.Path() / "out.png";

    const CompanionRun run = session.Run({"--output", Text(image), "--size", GetParam().Size,
                                          Text(session.WritePage(Month::May, 2015))});

    // 2 stands for a command line that is wrong, as against the 1 that other tests here expect
    // from a run that failed.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Errors.startsWith(QString("dayvane-wallpaper: --size ") + GetParam().Size))
        << run.Errors.toStdString();
    EXPECT_FALSE(fs::exists(image));
}

// The limit holds for device pixels: 8193 at scale 2 makes 16386, past the 16385 that is refused
// at scale 1.
INSTANTIATE_TEST_SUITE_P(CommandLine, SizeOutOfBounds,
                         testing::Values(SizeCase{"Empty", "0x0", 1},
                                         SizeCase{"NoHeight", "800x0", 1},
                                         SizeCase{"Enormous", "99999x99999", 1},
                                         SizeCase{"PastTheLimit", "16385x10", 1},
                                         SizeCase{"PastTheLimitAtScale2", "8193x10", 2},
                                         SizeCase{"Huge", "20000x20000", 1}));

TEST_F(GnomeKeys, ADamagedStateStopsARefreshAndIsReplacedByASet) {
    fs::create_directories(session_.StateFile().parent_path());
    // Each is a width, a height and a scale: too large as it stands, too large once multiplied
    // (8000 at scale 3 is 24000), or with a scale or size that cannot be used. nan is worth its
    // own case, as each ordered comparison with it is false and a plain range check can let it
    // through.
    for (const char* size : {"30000x30000@1", "8000x8000@3", "800x600@1e300", "800x600@0",
                             "800x600@-1", "800x600@nan", "0x0@1"}) {
        WriteBytes(session_.StateFile(), "page=" + page_.toStdString() +
                                             "\ndesktop=GNOME\nimage=/i.png\nsize=" + size + "\n");
        const CompanionRun refresh = session_.Run({"--refresh"});
        EXPECT_EQ(refresh.ExitCode, 1) << size;
        EXPECT_TRUE(refresh.Errors.contains("is damaged")) << size << refresh.Errors.toStdString();
    }
    fs::remove(session_.StateFile());
    // /dev/zero never comes to an end, and the pipe made below has no writer, so a refresh that
    // simply read its state would run on or block. fs::remove takes away the link, not the device.
    fs::create_symlink("/dev/zero", session_.StateFile());
    EXPECT_EQ(session_.Run({"--refresh"}).ExitCode, 1);
    fs::remove(session_.StateFile());
    ASSERT_EQ(mkfifo(session_.StateFile().c_str(), 0600), 0);
    EXPECT_EQ(session_.Run({"--refresh"}).ExitCode, 1);

    // The pipe is still in place here. A set has its page from the command line, so it can do
    // without the old state and put a regular file there.
    const CompanionRun set = session_.Run({page_});
    EXPECT_EQ(set.ExitCode, 0) << set.Errors.toStdString();
    EXPECT_TRUE(set.Output.contains("is damaged: it is not a regular file; it is written anew"))
        << set.Output.toStdString();
    EXPECT_EQ(Shown(), StateImage());
}

// A state's screens stand in for the session's off screen: a forged one larger than any real
// layout (one screen past 8K, or sixteen of 4096x4096, each its own image) is refused before
// anything is drawn, so that it cannot make a set take more memory than the largest real layout.
TEST_F(GnomeKeys, AStatesScreensLargerThanAnyRealLayoutAreNotDrawn) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::vector<fs::path> before = session_.Images();
    session_.AddTool("swaymsg");
    // In pixels: 7000x5000 is 35,000,000, just over the 33,177,600 of an 8K screen; sixteen of
    // 4096x4096 make 268,435,456; and 7680x4320 is 8K in size but has four times its pixels at
    // scale 2.
    for (const auto& [screens, count] :
         {std::pair{"7000x5000@1", 1}, std::pair{"4096x4096@1", 16}, std::pair{"7680x4320@2", 1}}) {
        std::string state = "page=" + page_.toStdString() +
                            "\ndesktop=sway\nimage=" + before.front().string() + "\n";
        // Writes the screens side by side from x = 0: the second reads screen=4096x4096@1+4096+0
        // S1. Each is followed by an image that exists, so a missing file is not what stops the
        // run.
        for (int n = 0; n < count; ++n)
            state += "screen=" + std::string(screens) + "+" + std::to_string(n * 4096) + "+0 S" +
                     std::to_string(n) + "\nscreen-image=" + before.front().string() + "\n";
        WriteBytes(session_.StateFile(), state + "timer=enabled\nmonth=fixed\n");

        const CompanionRun refresh = session_.Run({"--resume"});

        EXPECT_EQ(refresh.ExitCode, 1) << screens;
        EXPECT_TRUE(refresh.Errors.contains("of the last set hold"))
            << refresh.Errors.toStdString();
        // The same list as before: nothing new was drawn, and the image of the real set was not
        // cleared away.
        EXPECT_EQ(session_.Images(), before) << screens;
    }
}

// A damaged state names nothing, but the desktop may still show one of our images: none goes
// before a set has succeeded.
TEST_F(GnomeKeys, ADamagedStateAndAFailedSetLeaveTheShownImage) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string shown = Shown();
    ASSERT_TRUE(IsWholeImage(shown));
    WriteBytes(session_.StateFile(), "not a state\n");
    // From here on each gsettings call fails, so the set cannot reach the desktop, while the state
    // no longer tells which image is in use.
    session_.AddTool("gsettings", "echo 'no schemas here' >&2; exit 1");

    const CompanionRun failed = session_.Run({page_});

    fs::remove(session_.Path() / "bin" / "gsettings");
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(Shown(), shown);
    EXPECT_TRUE(IsWholeImage(shown));
    EXPECT_EQ(session_.Images(), std::vector<fs::path>{shown});
}

// The Background window's settings are read as the companion's other files are: what stands
// under their name never holds a set up, and is said.
TEST_F(GnomeKeys, SettingsThatAreNoneHoldNothingUp) {
    const fs::path settings = session_.Path() / "config" / "dayvane" / "background.conf";
    fs::create_directories(settings.parent_path());
    // A pipe would block its reader; the second file claims an array of 2147483647 entries and
    // holds none, which a loop up to that size would take very long over; the third is 2 MiB of
    // comment characters.
    const std::function<void()> cases[] = {
        [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0); },
        [&] { WriteBytes(settings, "[Calendars]\nsize=2147483647\n"); },
        [&] { WriteBytes(settings, std::string(2 * 1024 * 1024, '#')); },
    };
    for (const auto& make : cases) {
        // Clears the previous case first: writing into the pipe that the first one leaves would
        // block the test itself.
        fs::remove(settings);
        make();
        const CompanionRun run = session_.Run({page_});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        // The complaint belongs on standard output, as the set goes on without these settings and
        // succeeds.
        EXPECT_TRUE(run.Output.contains("The settings file " + Text(settings) + " cannot be read"))
            << run.Output.toStdString();
    }
}

// Inputs handed over say so when they fail, and a writer that never closes is given up on.
TEST_F(GnomeKeys, InputsHandedOverThatNeverComeOrAreDamagedAreSaid) {
    QProcess waiting;
    Start(waiting, {"--inputs", "-", page_});
    // Sends the beginning of the inputs and leaves the channel open, so the program sees neither
    // the rest nor an end of file, and its own time limit has to end the run.
    waiting.write("dayvane-inputs");
    EXPECT_EQ(ExitOf(waiting), 1);
    EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardError()),
              "dayvane-wallpaper: The inputs handed over on standard input did not arrive within "
              "10 seconds\n");

    const fs::path damaged = session_.Path() / "inputs";
    // Here the end of the file is reached at once, so what is tested is the check of the content
    // and not the wait.
    WriteBytes(damaged, "half a file");
    const CompanionRun run = session_.Run({"--inputs", Text(damaged), page_});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, "dayvane-wallpaper: The inputs handed over " + Text(damaged) +
                              " are damaged: not a text of a page's inputs\n");
    // Both runs have to give up before an image is kept.
    EXPECT_TRUE(session_.Images().empty());
}

TEST_F(GnomeKeys, APageWhoseNameBreaksTheStatesLinesChangesNothing) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string shown = Shown();
    // The state is made of lines such as page= and a path. This name would split into two of them,
    // page=.../a and page.html, and a later refresh would look for the wrong page.
    const fs::path odd = session_.Path() / "a\npage.html";
    // A copy of a page that has just been set without trouble, so the name is the one thing that
    // can be refused.
    fs::copy_file(page_.toStdString(), odd);

    const CompanionRun run = session_.Run({Text(odd)});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("line break")) << run.Errors.toStdString();
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(StateImage(), shown);
}

TEST_F(GnomeKeys, AStateFolderThatTakesNothingFailsBeforeTheDesktopChanges) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string shown = Shown();
    session_.DropRoot(); // the superuser writes anywhere
    // Mode 0500 lets the folder be read and entered, but no file can be created or replaced in it.
    ASSERT_EQ(chmod(session_.StateFile().parent_path().c_str(), 0500), 0);

    const CompanionRun run = session_.Run({page_});

    EXPECT_EQ(run.ExitCode, 1);
    // Had the desktop been changed first, it would show an image that the state could not record.
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(StateImage(), shown);
    // Gives back the write permission, without which the files in the folder could not be deleted.
    chmod(session_.StateFile().parent_path().c_str(), 0700);
}

TEST_F(GnomeKeys, AStatePathThatIsAFolderFailsBeforeTheDesktopChanges) {
    ASSERT_EQ(session_.Run({page_}).ExitCode, 0);
    const std::string shown = Shown();
    fs::remove(session_.StateFile());
    // A folder cannot be replaced by renaming a file onto it, so the program has to notice it
    // before it touches the keys. The state's image is not compared, as the state itself was
    // removed.
    fs::create_directory(session_.StateFile());

    const CompanionRun run = session_.Run({page_});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("is a folder")) << run.Errors.toStdString();
    EXPECT_EQ(Shown(), shown);
}

TEST(PageNames, ThatBeginWithADashArePagesNotOptions) {
    CompanionSession session;
    fs::create_directory(session.Path() / "-pages");
    fs::copy_file(session.WritePage(Month::May, 2015), session.Path() / "-pages" / "page.html");
    fs::copy_file(session.Path() / "-pages" / "page.html", session.Path() / "-page.html");
    const QString image = Text(session.Path() / "out.png");

    // The relative names count on the session's runs starting in its own folder. This one is taken
    // as a page without help; the next follows --, after which a dash no longer begins an option.
    EXPECT_EQ(session.Run({"--output", image, "-pages/page.html"}).ExitCode, 0);
    EXPECT_EQ(session.Run({"--output", image, "--", "-page.html"}).ExitCode, 0);
}

// The desktop's tool gets standard input, output and error, and none of the engine's sockets
// or shared memory.
TEST(DesktopTools, StartWithNoneOfTheProgramsDescriptors) {
    CompanionSession session;
    session.Set("XDG_CURRENT_DESKTOP", "KDE");
    session.AddTool("plasma-apply-wallpaperimage",
                    "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '" +
                        (session.Path() / "open").string() + "'\nexit 0");

    ASSERT_EQ(session.Run({Text(session.WritePage(Month::May, 2015))}).ExitCode, 0);

    // Each line is the target of one open descriptor, in the kernel's form: a socket reads as
    // socket: with a number, anonymous shared memory as /memfd: with a name. The .png stands for
    // the program's image left open.
    const std::string open = ReadBytes(session.Path() / "open");
    for (const char* kind : {"socket:", "memfd:", "/dev/shm", "anon_inode:", ".png"})
        EXPECT_EQ(open.find(kind), std::string::npos) << kind << " in:\n" << open;
}

struct OutputCase {
    const char* Name;
    // Creates the target and returns its path, so that each case can bring its own kind of file.
    std::function<fs::path(const fs::path&)> Target; // made in the session's folder
    const char* Said;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.Name;
}

class OutputRefused : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputRefused, LeavesTheTargetAsItWas) {
    CompanionSession session;
    session.DropRoot();
    const fs::path target = GetParam().Target(session.Path());
    // Only a regular file is read: the pipe would block the test, and /dev/full yields zeros
    // without end. The comparison at the end has the same guard.
    const std::string before = fs::is_regular_file(target) ? ReadBytes(target) : "";

    const CompanionRun run =
        session.Run({"--output", Text(target), Text(session.WritePage(Month::May, 2015))});

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(GetParam().Said)) << run.Errors.toStdString();
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(ReadBytes(target), before);
    }
}

// Writing to /dev/full fails for lack of space, but the expected words are about the kind of file,
// so it has to be refused before anything is written.
INSTANTIATE_TEST_SUITE_P(
    Targets, OutputRefused,
    testing::Values(OutputCase{"ReadOnlyFile",
                               [](const fs::path& folder) {
                                   // The content is not an image, so even a complete and correct
                                   // picture written over it would show up as a change.
                                   WriteBytes(folder / "kept.png", "the user's own");
                                   chmod((folder / "kept.png").c_str(), 0444);
                                   return folder / "kept.png";
                               },
                               "Cannot write the image "},
                    OutputCase{"Pipe",
                               [](const fs::path& folder) {
                                   mkfifo((folder / "pipe.png").c_str(), 0666);
                                   return folder / "pipe.png";
                               },
                               "it is not a regular file"},
                    OutputCase{"Device", [](const fs::path&) { return fs::path("/dev/full"); },
                               "it is not a regular file"}));

} // namespace
} // namespace dayvane::test
