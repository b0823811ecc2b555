#pragma once

#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dayvane::wallpaper {

// What a run of dayvane-wallpaper is asked to do, from its command line.
struct CommandLine {
    enum class Command {
        Set,     // PAGE: set it as the background
        Output,  // PAGE --output FILE.png: only render it
        Refresh, // --refresh: set the last page again
        Resume,  // --resume: set it again whatever the desktop shows, and refresh it daily
        Stop,    // --stop: stop the daily refresh and the live page
        Live,    // --live on|off|start|run: the page live on the desktop
        Help,    // --help: say how to ask
    };
    Command What = Command::Help;
    // What --live asks.
    enum class LiveSwitch { On, Off, Start, Run };
    LiveSwitch Live = LiveSwitch::On;
    QString Page;
    QString Output;
    QString Inputs;        // FILE, or - for standard input; empty where none are given
    bool PageOnly = false; // --output renders the page alone
    std::optional<QSize> Size;
    // The day to show as today: the one asked for, else the clock's, read once for the run.
    QDate Today;
    // The time the clock is to read as the run starts, and run on from, for the tests of what
    // the live page does at midnight (--clock, not in --help).
    std::optional<QDateTime> Clock;
    QString HelpText;
};

// A command line that asks for nothing this program does, with the sentence that says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments (the program's name first) into a command; raises UsageError. `scale` is
// the screen's, which bounds the sizes that can be asked for.
CommandLine ParseCommandLine(const QStringList& arguments, double scale);

// The program's arguments, taken once as it starts, and the one way the run reads them: what it
// is asked is told before the application exists, Qt takes its own options from them, and the
// rest is read into a command.
class Arguments {
public:
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Whether they ask for the last page set again (--refresh, --resume).
    bool AsksForTheLastSet() const;
    // Whether they ask to show the live page in this process (--live run).
    bool AsksToRunLive() const;
    // For the application, which keeps them as long as it lives: a page whose relative name
    // begins with "-" but holds a "/" is taken as the page it names, never as an option of ours
    // or of Qt's.
    int& Count() { return count_; }
    char** ForQt() { return pointers_.data(); }
    // What Qt left of them, read into a command; raises UsageError.
    CommandLine Read(double scale) const;

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    int count_;
};

} // namespace dayvane::wallpaper
