#pragma once

#include "calendar/calendar_settings.h"
#include "testing/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace dayvane::test {

inline QString Text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

struct CompanionRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// A session of its own for dayvane-wallpaper: a home, XDG folders, an 800 x 600 offscreen
// screen, a folder of stand-in tools first on PATH, and a user service manager's socket that
// answers (systemctl itself is a stand-in). Every stand-in notes its calls.
class CompanionSession {
public:
    CompanionSession();
    ~CompanionSession();
    CompanionSession(const CompanionSession&) = delete;
    CompanionSession& operator=(const CompanionSession&) = delete;

    // The session's one screen from now on: `width` x `height` CSS pixels at `scale`.
    void UseScreen(int width, int height, double scale) const;

    // The user service manager answers from now on, or no longer.
    void StartManager();
    void StopManager();

    CompanionRun Run(const QStringList& arguments) const;
    // The program, and the programs given to Start, run from here on as an unprivileged user
    // when the test runs as root (sway refuses to run as root), owning the session's folders.
    void DropRoot();
    // Starts a program of the session, such as a compositor, running in the background, in the
    // session's folder.
    void Start(QProcess& process, const QString& program, const QStringList& arguments) const;

    void Set(const QString& variable, const QString& value) {
        environment_.insert(variable, value);
    }
    void Unset(const QString& variable) { environment_.remove(variable); }
    QProcessEnvironment Environment() const { return environment_; }

    // A stand-in for `program` that notes its arguments and runs `script` after.
    void AddTool(const std::string& program, const std::string& script = "exit 0");
    // Each call of a stand-in: its name, then its arguments, one per line.
    std::vector<std::string> ToolCalls() const;

    // A page of `month` `year` at the top left for 1024 x 768, in the default colours.
    std::string WritePage(calendar::Month month, int year,
                          const std::string& face = "Comic Sans MS",
                          const std::string& name = "calendar page.html") const;

    std::filesystem::path ImageFolder() const { return folder_.Path() / "data" / "dayvane"; }
    std::filesystem::path StateFile() const {
        return folder_.Path() / "state" / "dayvane" / "wallpaper";
    }
    std::filesystem::path Path() const { return folder_.Path(); }
    // Our images in the image folder, sorted.
    std::vector<std::filesystem::path> Images() const;

private:
    TempFolder folder_;
    QProcessEnvironment environment_;
    QStringList launcher_;
    int manager_ = -1;
};

// The first file in the folder whose name starts so and does not end so (a compositor's socket
// beside its lock, say); empty where there is none.
std::filesystem::path FirstNamed(const std::filesystem::path& folder, const std::string& start,
                                 const std::string& notEnd);

} // namespace dayvane::test
