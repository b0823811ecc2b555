#include "wallpaper/tests/companion.h"

#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "platform/date_reader.h"

#include <algorithm>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::test {

namespace fs = std::filesystem;

CompanionSession::CompanionSession() {
    for (const char* folder : {"home", "config", "data", "state", "runtime", "bin"})
        fs::create_directories(folder_.Path() / folder);
    // The XDG base directory rules ask for a runtime folder that its owner alone can enter,
    // whatever the umask made of it.
    fs::permissions(folder_.Path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    WriteBytes(folder_.Path() / "screen.json",
               R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 800, "height": 600,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const auto path = [this](const char* name) {
        return QString::fromStdString((folder_.Path() / name).string());
    };
    environment_.insert("HOME", path("home"));
    environment_.insert("XDG_CONFIG_HOME", path("config"));
    environment_.insert("XDG_DATA_HOME", path("data"));
    environment_.insert("XDG_STATE_HOME", path("state"));
    environment_.insert("XDG_RUNTIME_DIR", path("runtime"));
    environment_.insert("PATH", path("bin") + ":/usr/bin:/bin");
    environment_.insert("LC_ALL", "C.UTF-8");
#ifdef DAYVANE_ENGINE_ASAN_OPTIONS
    // The environment starts empty instead of being copied from the test's, so the sanitizer
    // options have to be handed on by name.
    environment_.insert("ASAN_OPTIONS", DAYVANE_ENGINE_ASAN_OPTIONS);
    environment_.insert("LSAN_OPTIONS", DAYVANE_ENGINE_LSAN_OPTIONS);
#endif
    environment_.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + path("screen.json"));
    AddTool("systemctl");
    StartManager();
}

// Rewrites the file that QT_QPA_PLATFORM already points to, so the environment stays as it is and
// the next program started reads the new size.
void CompanionSession::UseScreen(int width, int height, double scale) const {
    WriteBytes(folder_.Path() / "screen.json",
               R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": )" +
                   std::to_string(width) + R"(, "height": )" + std::to_string(height) +
                   R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": )" +
                   QString::number(scale).toStdString() + "}]}");
}

CompanionSession::~CompanionSession() {
    StopManager();
}

// Nothing here accepts a connection: once the socket listens, the kernel completes a connect by
// itself and queues it, which is enough for a client that only tries to connect. Call StopManager
// before calling this again, since bind refuses a path that still exists.
void CompanionSession::StartManager() {
    const fs::path socket = folder_.Path() / "runtime" / "systemd" / "private";
    fs::create_directories(socket.parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte is held back, and the address was zeroed, so the path stays terminated.
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // Close-on-exec keeps the socket out of the programs started from here; a copy held by one of
    // them would go on listening after StopManager.
    manager_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (manager_ < 0 ||
        bind(manager_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(manager_, 16) != 0)
        throw std::runtime_error("the stand-in service manager cannot listen");
}

void CompanionSession::StopManager() {
    // Lets the destructor run after a test has already stopped the manager.
    if (manager_ < 0)
        return;
    close(manager_);
    manager_ = -1;
    // Closing a Unix socket leaves its file behind, and a later StartManager could not bind over
    // it.
    fs::remove(folder_.Path() / "runtime" / "systemd" / "private");
}

// Changes the owner of what exists at this moment; files the test writes afterwards still belong
// to root. Without root it does nothing and launcher_ stays empty.
void CompanionSession::DropRoot() {
    if (geteuid() != 0)
        return;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("there is no user nobody to run as");
    for (auto entry = fs::recursive_directory_iterator(folder_.Path());
         entry != fs::recursive_directory_iterator(); ++entry)
        lchown(entry->path().c_str(), nobody->pw_uid, nobody->pw_gid);
    // The recursive walk yields what is inside the folder but not the folder itself.
    lchown(folder_.Path().c_str(), nobody->pw_uid, nobody->pw_gid);
    // setpriv replaces itself with the program it is given, so the QProcess still kills and waits
    // for the program itself.
    launcher_ = {"setpriv", "--reuid=" + QString::number(nobody->pw_uid),
                 "--regid=" + QString::number(nobody->pw_gid), "--clear-groups"};
}

void CompanionSession::Start(QProcess& process, const QString& program,
                             const QStringList& arguments) const {
    process.setProcessEnvironment(environment_);
    process.setWorkingDirectory(QString::fromStdString(folder_.Path().string()));
    if (launcher_.isEmpty())
        process.start(program, arguments);
    else
        process.start(launcher_.front(), launcher_.mid(1) + QStringList{program} + arguments);
}

CompanionRun CompanionSession::Run(const QStringList& arguments) const {
    QProcess process;
    Start(process, DAYVANE_WALLPAPER_PROGRAM, arguments);
    CompanionRun run;
    // A run that times out keeps the ExitCode of -1 it began with, the same value a crash gets
    // below, so neither passes for an expected exit code.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Collects the killed child before the QProcess goes out of scope.
        process.waitForFinished();
        run.Errors = "did not finish within a minute";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAllStandardOutput());
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The shell's printf repeats its format for each argument, so a call of "systemctl --user stop"
// adds three lines: systemctl, --user and stop. The lines are appended before the script runs, so
// a script that fails is still noted, and calls of different tools keep their order in the one
// file.
void CompanionSession::AddTool(const std::string& program, const std::string& script) {
    const fs::path tool = folder_.Path() / "bin" / program;
    WriteScript(tool, "printf '%s\\n' \"" + program + "\" \"$@\" >> \"" +
                          (folder_.Path() / "calls").string() + "\"\n" + script + "\n");
}

std::vector<std::string> CompanionSession::ToolCalls() const {
    std::vector<std::string> lines;
    // Before the first call there is no file; the stream then fails at once and the list is empty.
    std::ifstream calls(folder_.Path() / "calls");
    for (std::string line; std::getline(calls, line);)
        lines.push_back(line);
    return lines;
}

std::string CompanionSession::WritePage(calendar::Month month, int year, const std::string& face,
                                        const std::string& name) const {
    calendar::CalendarSettings settings;
    settings.DestinationText = (folder_.Path() / name).string();
    settings.FontFace = face;
    settings.YearText = std::to_string(year);
    settings.MonthIndex = month;
    calendar::ProgressRange bar;
    const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    calendar::Generate(settings, {}, {bar, [](const auto&, const auto&) {}, dates});
    return settings.DestinationText;
}

std::vector<fs::path> CompanionSession::Images() const {
    std::vector<fs::path> images;
    // The error code keeps a missing image folder from throwing; the loop is skipped and the list
    // stays empty.
    std::error_code error;
    for (fs::directory_iterator entry(ImageFolder(), error), end; !error && entry != end;
         entry.increment(error))
        images.push_back(entry->path());
    // An image's thumbnail goes with it; one left without its image is listed.
    std::erase_if(images, [&](const fs::path& file) {
        const std::string name = file.filename().string();
        return name.starts_with("thumbnail-") &&
               std::ranges::find(images, file.parent_path() / name.substr(10)) != images.end();
    });
    // Directory order is unspecified, and tests compare whole lists from before and after a run.
    std::ranges::sort(images);
    return images;
}

// With start "wayland-" and notEnd ".lock", wayland-1 is found and wayland-1.lock passed over. An
// empty notEnd ends every name, so nothing would be found. A folder that does not exist throws.
fs::path FirstNamed(const fs::path& folder, const std::string& start, const std::string& notEnd) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start) && !name.ends_with(notEnd))
            return entry.path();
    }
    return {};
}

} // namespace dayvane::test
