/*
 * Turns the program's arguments into one CommandLine, or raises UsageError with the reason.
 * Arguments copies argv as the program starts, rewrites page names that look like options, and
 * lends Qt pointers into the copy. Its two Asks methods scan that copy by string comparison, so
 * they work before an application exists. Read then passes what Qt left to ParseCommandLine, which
 * declares the options, settles on a single command and checks the values that have a fixed form.
 */
#include "wallpaper/command_line.h"

#include "platform/clock.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/screens/screen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace dayvane::wallpaper {

namespace {

QString Name(std::string_view option) {
    return QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size()));
}

std::optional<QSize> ParseSize(const QString& text) {
    // At most six digits a side keep toInt() from overflowing. "1920x1080" gives QSize(1920,
    // 1080); "1920 x 1080" gives nothing. The range is left to the caller, which asks
    // screens::SizeProblem.
    const auto match = QRegularExpression(R"(^(\d{1,6})x(\d{1,6})$)").match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, double scale) {
    namespace option = protocol::option;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders a Dayvane calendar page and makes it the desktop background.\n"
        "Without arguments, opens the Dayvane Background window.\n"
        "A daily timer then sets it again, so that today's highlight moves.\n"
        "Only one run sets the background at a time; another waits for it.\n"
        "Each desktop tool may take DAYVANE_WALLPAPER_TOOL_TIMEOUT seconds (30).\n"
        "Before a refresh, GNOME, Cinnamon, MATE and Xfce are asked what they show: a\n"
        "background chosen there since stops the refresh. KDE Plasma, LXQt, sway and the\n"
        "desktop portal cannot be asked, and are set whatever they show.");
    parser.addPositionalArgument("PAGE", "The calendar page to set as the background.");
    const QCommandLineOption output(
        Name(option::Output),
        "Only render what a set would show on the first screen into FILE.png: the month's page\n"
        "with its events, today's message and the texts made readable, as chosen in the\n"
        "Dayvane Background window.",
        "FILE.png");
    const QCommandLineOption pageOnly(
        Name(option::PageOnly), "With --output, render the page alone, as a browser draws it.");
    const QCommandLineOption refresh(Name(option::Refresh),
                                     "Render the last page set again and set it.");
    const QCommandLineOption resume(
        Name(option::Resume),
        "Set the last page again, whatever the desktop shows now, and start the daily refresh:\n"
        "the way back once a background chosen on the desktop has stopped it.");
    const QCommandLineOption stop(Name(option::Stop),
                                  "Stop the daily refresh, and the live page where it runs.");
    const QCommandLineOption live(
        Name(option::Live),
        "on: show the page live on the desktop, its messages under the pointer, where the\n"
        "desktop lets a program draw beneath its windows (an X window manager without a\n"
        "desktop of its own, sway and other wlroots compositors, KDE Plasma); it starts at\n"
        "each login, and costs an engine kept running. off: the picture alone again.\n"
        "start: what the login entry runs. run: show it in this process, as its service does.",
        "on|off");
    const QCommandLineOption size(
        Name(option::Size),
        "Render one image of WIDTHxHEIGHT for every screen, instead of each screen's own.",
        "WIDTHxHEIGHT");
    const QCommandLineOption today(Name(option::Today), "Render as if today were DATE.",
                                   "YYYY-MM-DD");
    const QCommandLineOption inputs(
        Name(option::Inputs),
        "What the page was written with, as Dayvane hands it over (FILE, or - for standard "
        "input): the background then shows each month as that page would.",
        "FILE");
    QCommandLineOption clockAt("clock", "The clock reads TIME as the run starts.",
                               "YYYY-MM-DDTHH:MM:SS");
    clockAt.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions(
        {output, pageOnly, refresh, resume, stop, live, size, today, inputs, clockAt});
    const QCommandLineOption help = parser.addHelpOption();
    // Unlike process(), parse() returns false instead of printing and ending the program, so the
    // caller can decide how to show the error.
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText().toStdString());

    CommandLine line;
    // Help comes before the modes are counted, so it needs no PAGE; What keeps its default, Help.
    if (parser.isSet(help)) {
        line.HelpText = parser.helpText();
        return line;
    }
    const QStringList pages = parser.positionalArguments();
    const int modes = int(parser.isSet(refresh)) + int(parser.isSet(resume)) +
                      int(parser.isSet(stop)) + int(parser.isSet(live)) + int(!pages.isEmpty());
    if (modes != 1 || pages.size() > 1 || (parser.isSet(output) && pages.isEmpty()))
        throw UsageError("give one PAGE, or --refresh, or --resume, or --stop, or --live");
    if (parser.isSet(live)) {
        const QString asked = parser.value(live);
        using LiveSwitch = CommandLine::LiveSwitch;
        const std::optional<LiveSwitch> known = asked == "on"      ? LiveSwitch::On
                                                : asked == "off"   ? LiveSwitch::Off
                                                : asked == "start" ? LiveSwitch::Start
                                                : asked == "run"   ? std::optional(LiveSwitch::Run)
                                                                   : std::nullopt;
        if (!known)
            throw UsageError("--live takes on or off");
        line.Live = *known;
    }
    if (parser.isSet(pageOnly) && !parser.isSet(output))
        throw UsageError("--page-only goes with --output");
    line.PageOnly = parser.isSet(pageOnly);
    if (parser.isSet(size)) {
        line.Size = ParseSize(parser.value(size));
        if (!line.Size)
            throw UsageError("--size takes WIDTHxHEIGHT, such as 1920x1080");
        if (const auto problem =
                screens::SizeProblem(line.Size->width(), line.Size->height(), scale))
            throw UsageError("--size " + parser.value(size).toStdString() + ": " + *problem);
    }
    if (parser.isSet(today)) {
        const QString date = parser.value(today);
        // The pattern settles the form first, so an invalid QDate afterwards means a day the
        // calendar lacks: 2023-02-30 passes here and fails below.
        if (!QRegularExpression(R"(^\d{4}-\d{2}-\d{2}$)").match(date).hasMatch())
            throw UsageError("--today takes a date as YYYY-MM-DD");
        line.Today = QDate::fromString(date, Qt::ISODate);
        if (!line.Today.isValid())
            throw UsageError("--today " + date.toStdString() + ": there is no such day");
    }
    if (parser.isSet(clockAt)) {
        const QDateTime time = QDateTime::fromString(parser.value(clockAt), Qt::ISODate);
        if (!time.isValid())
            throw UsageError("--clock takes a time as YYYY-MM-DDTHH:MM:SS");
        line.Clock = time;
    }
    // A default QDate is invalid, which here means --today was not given, since a bad date has
    // raised above.
    if (!line.Today.isValid()) {
        const platform::CivilDate clock = platform::Today();
        line.Today = QDate(clock.Year, clock.Month, clock.Day);
    }
    line.Inputs = parser.value(inputs);
    line.Output = parser.value(output);
    // Just one mode is set by now, so the order of these tests does not matter. The last branch is
    // the PAGE mode, where --output chooses rendering over setting.
    if (parser.isSet(stop))
        line.What = CommandLine::Command::Stop;
    else if (parser.isSet(live))
        line.What = CommandLine::Command::Live;
    else if (parser.isSet(refresh))
        line.What = CommandLine::Command::Refresh;
    else if (parser.isSet(resume))
        line.What = CommandLine::Command::Resume;
    else
        line.What = parser.isSet(output) ? CommandLine::Command::Output : CommandLine::Command::Set;
    if (!pages.isEmpty())
        line.Page = pages.front();
    return line;
}

Arguments::Arguments(int argc, char** argv)
    : arguments_(argv, argv + argc), count_(static_cast<int>(arguments_.size())) {
    // "-pages/may.html" becomes "./-pages/may.html", the same file, while "--output=a/b.png" has
    // two dashes and is left alone. After "--" the parser sees no more options, so nothing needs
    // rewriting. This must precede the pointers below, as a longer string may move its buffer.
    for (std::size_t n = 1; n < arguments_.size() && arguments_[n] != "--"; ++n) {
        std::string& argument = arguments_[n];
        if (argument.starts_with('-') && !argument.starts_with("--") &&
            argument.find('/') != std::string::npos)
            argument = "./" + argument;
    }
    // The pointers borrow the strings' own buffers, so arguments_ must not grow or change its
    // strings from here on; a copied object would still point into the first.
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

// Matches whole words and validates nothing: "--refresh" beside a PAGE answers true here, and is
// refused later by ParseCommandLine.
bool Arguments::AsksForTheLastSet() const {
    const std::string refresh = "--" + std::string(protocol::option::Refresh);
    const std::string resume = "--" + std::string(protocol::option::Resume);
    for (std::size_t n = 1; n < arguments_.size() && arguments_[n] != "--"; ++n) {
        if (arguments_[n] == refresh || arguments_[n] == resume)
            return true;
    }
    return false;
}

// The value may be joined or be the next word: "--live=run" and "--live run" match, "--live on"
// does not. The check on n + 1 keeps a final "--live" from reading past the end.
bool Arguments::AsksToRunLive() const {
    const std::string live = "--" + std::string(protocol::option::Live);
    for (std::size_t n = 1; n < arguments_.size() && arguments_[n] != "--"; ++n) {
        if (arguments_[n] == live + "=run" ||
            (arguments_[n] == live && n + 1 < arguments_.size() && arguments_[n + 1] == "run"))
            return true;
    }
    return false;
}

// The application must exist by now, as the arguments come from it: the options Qt took are gone,
// and rewritten page names arrive with their "./".
CommandLine Arguments::Read(double scale) const {
    return ParseCommandLine(QCoreApplication::arguments(), scale);
}

} // namespace dayvane::wallpaper
