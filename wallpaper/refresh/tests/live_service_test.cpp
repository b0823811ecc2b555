// The live page's service, written as the user's own unit with the session's display in a
// drop-in, and taken away again: what systemd reads of it, and what it is asked.
#include "testing/environment_guard.h"
#include "testing/shell_output.h"
#include "testing/temp_folder.h"
#include "wallpaper/refresh/units.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dayvane::test {
namespace {

namespace fs = std::filesystem;

// A session whose user service manager answers (its socket listens), with a stand-in systemctl
// that notes its calls.
class LiveServiceSession : public testing::Test {
protected:
    LiveServiceSession() {
        for (const char* name : {"config", "runtime/systemd", "bin"})
            fs::create_directories(Folder.Path() / name);
        WriteScript(Folder.Path() / "bin" / "systemctl",
                    "echo \"$*\" >> '" + Folder.File("calls") + "'\n");
        Guard.Set("XDG_CONFIG_HOME", Folder.File("config"));
        Guard.Set("XDG_RUNTIME_DIR", Folder.File("runtime"));
        Guard.Set("PATH", Folder.File("bin") + ":/usr/bin:/bin");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        Folder.File("runtime/systemd/private").copy(address.sun_path, sizeof address.sun_path - 1);
        Manager = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(Manager, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(Manager, 4);
    }
    ~LiveServiceSession() override { close(Manager); }

    fs::path Units() const { return Folder.Path() / "config" / "systemd" / "user"; }

    TempFolder Folder;
    EnvironmentGuard Guard;
    int Manager = -1;
};

TEST_F(LiveServiceSession, CarriesTheSessionsDisplayAndIsSoundToSystemd) {
    Guard.Set("DISPLAY", ":7");
    // Quotes, a backslash and what systemd would expand, kept as they are.
    Guard.Set("XAUTHORITY", R"(/home/ann/a "b" \c %h $HOME)");
    // A line break would end the line and begin another setting: left out.
    Guard.Set("WAYLAND_DISPLAY", "wayland-0\nExecStartPre=/bin/false");
    ASSERT_TRUE(wallpaper::refresh::StartLiveService(platform::Environment::OfThisProcess(),
                                                     DAYVANE_WALLPAPER_PROGRAM));

    const std::string dropIn =
        ReadBytes(Units() / "dayvane-wallpaper-live.service.d" / "session.conf");
    EXPECT_NE(dropIn.find("Environment=\"DISPLAY=:7\"\n"), std::string::npos) << dropIn;
    EXPECT_NE(dropIn.find(R"(Environment="XAUTHORITY=/home/ann/a \"b\" \\c %%h $$HOME")"),
              std::string::npos)
        << dropIn;
    EXPECT_EQ(dropIn.find("WAYLAND_DISPLAY"), std::string::npos) << dropIn;
    EXPECT_EQ(dropIn.find("ExecStartPre"), std::string::npos) << dropIn;
    const std::string service = ReadBytes(Units() / "dayvane-wallpaper-live.service");
    EXPECT_NE(service.find("ExecStart=\"" DAYVANE_WALLPAPER_PROGRAM "\" --live run\n"),
              std::string::npos)
        << service;
    EXPECT_NE(service.find("Restart=on-failure"), std::string::npos);
    EXPECT_NE(service.find("StartLimitBurst="), std::string::npos);

    const auto [output, status] =
        ShellOutput("cd '" + Units().string() +
                    "' && systemd-analyze verify --man=no ./dayvane-wallpaper-live.service");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(ReadBytes(Folder.Path() / "calls"),
              "--user daemon-reload\n--user reset-failed dayvane-wallpaper-live.service\n"
              "--user start dayvane-wallpaper-live.service\n");
}

TEST_F(LiveServiceSession, EndsWithItsUnitsAndTheLoginEntry) {
    const platform::Environment environment = platform::Environment::OfThisProcess();
    wallpaper::refresh::WriteLiveAutostartEntry(environment, "/usr/bin/dayvane-wallpaper");
    ASSERT_TRUE(wallpaper::refresh::StartLiveService(environment, DAYVANE_WALLPAPER_PROGRAM));
    const fs::path entry =
        Folder.Path() / "config" / "autostart" / "dayvane-wallpaper-live.desktop";
    EXPECT_NE(ReadBytes(entry).find("Exec=\"/usr/bin/dayvane-wallpaper\" --live start\n"),
              std::string::npos);
    // Another program's unit of the same name is not ours to take.
    WriteBytes(Units() / "dayvane-wallpaper.service", "[Service]\nExecStart=/bin/true\n");

    wallpaper::refresh::EndLiveService(environment);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(Units() / "dayvane-wallpaper-live.service"));
    EXPECT_FALSE(fs::exists(Units() / "dayvane-wallpaper-live.service.d"));
    EXPECT_TRUE(fs::exists(Units() / "dayvane-wallpaper.service"));
    EXPECT_NE(
        ReadBytes(Folder.Path() / "calls").find("--user stop dayvane-wallpaper-live.service\n"),
        std::string::npos);
}

// Where no user service manager answers, nothing is started: the caller starts the page itself.
TEST_F(LiveServiceSession, WithoutAManagerIsLeftToTheCaller) {
    close(Manager);
    fs::remove(Folder.Path() / "runtime" / "systemd" / "private");
    EXPECT_FALSE(wallpaper::refresh::StartLiveService(platform::Environment::OfThisProcess(),
                                                      DAYVANE_WALLPAPER_PROGRAM));
    EXPECT_FALSE(fs::exists(Units()));
}

} // namespace
} // namespace dayvane::test
