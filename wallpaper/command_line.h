#pragma once

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace dayvane::wallpaper {

// What a run of dayvane-wallpaper is asked to do, from its command line.
struct CommandLine {
    enum class Command {
        Set,     // PAGE: set it as the background
        Output,  // PAGE --output FILE.png: only render it
        Refresh, // --refresh: set the last page again
        Resume,  // --resume: set it again whatever the desktop shows, and refresh it daily
        Stop,    // --stop: stop the daily refresh
        Help,    // --help: say how to ask
    };
    Command What = Command::Help;
    QString Page;
    QString Output;
    QString Inputs; // FILE, or - for standard input; empty where none are given
    std::optional<QSize> Size;
    std::optional<QDate> Today;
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

// Whether the arguments ask for the last page set again (--refresh, --resume): it is told before
// the application exists.
bool AsksForTheLastSet(int argc, char** argv);

} // namespace dayvane::wallpaper
