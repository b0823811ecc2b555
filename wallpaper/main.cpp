// dayvane-wallpaper: renders a Dayvane calendar page and makes it the desktop background.
#include "wallpaper/background_job.h"
#include "wallpaper/daily_refresh.h"
#include "wallpaper/engine_session.h"
#include "wallpaper/kept_inputs.h"
#include "wallpaper/protocol.h"
#include "wallpaper/window/background_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace dayvane::wallpaper;

// Qt's and the engine's own notes ("Sandboxing disabled by user." and the like) say nothing a
// user can act on; stderr carries our complaints alone. DAYVANE_DEBUG lets them through.
QtMessageHandler standardMessages = nullptr;

void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg || std::getenv("DAYVANE_DEBUG") != nullptr)
        standardMessages(type, context, message);
}

void Status(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().left(protocol::MaxStatusLine).constData());
    std::fflush(stdout);
}

void Complain(const std::string& message) {
    std::fprintf(stderr, "%s%s\n", protocol::ComplaintPrefix.data(), message.c_str());
}

int Usage(const QString& message) {
    Complain(message.toLocal8Bit().toStdString() + "\nTry 'dayvane-wallpaper --help'.");
    return protocol::UsageError;
}

// The arguments with a page whose relative name begins with "-" but holds a "/" taken as the
// page it names, never as options.
std::vector<char*> PagesKeptApart(int argc, char** argv, std::vector<std::string>& storage) {
    storage.assign(argv, argv + argc);
    for (std::size_t n = 1; n < storage.size(); ++n) {
        if (storage[n] == "--")
            break;
        if (storage[n].starts_with('-') && !storage[n].starts_with("--") &&
            storage[n].find('/') != std::string::npos)
            storage[n] = "./" + storage[n];
    }
    std::vector<char*> kept;
    for (std::string& argument : storage)
        kept.push_back(argument.data());
    kept.push_back(nullptr);
    return kept;
}

bool HasArgument(int argc, char** argv, const char* wanted) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

std::optional<QSize> ParseSize(const QString& text) {
    const auto match = QRegularExpression(R"(^(\d{1,6})x(\d{1,6})$)").match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

double ScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        throw std::runtime_error("There is no screen to take the background's size from");
    return screen->size();
}

dayvane::calendar::GenerateInputs InputsFrom(const QString& source) {
    if (source == "-")
        return ReadInputs(stdin);
    return ReadKeptInputs(source.toStdString());
}

// Without arguments: the Dayvane Background window, on the session's display.
int ShowWindow(bool platformGiven) {
    if (QGuiApplication::platformName() == "offscreen" && !platformGiven) {
        Complain("There is no display to show the Dayvane Background window on");
        return protocol::Failed;
    }
    TBackground window(Environment::OfThisProcess(), {QCoreApplication::applicationFilePath(), {}});
    window.show();
    return QApplication::exec();
}

// Raises std::runtime_error for a size the engine must not be asked to draw.
void CheckSize(QSize size) {
    if (const auto problem = SizeProblem(size.width(), size.height(), ScreenScale()))
        throw std::runtime_error("The background cannot be rendered at " +
                                 std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ": " + *problem);
}

// Ends the run once all it did is on disk and said. The engine is not taken down: a page whose
// script never stops holds the engine's teardown for ever, and a one-shot run loses nothing
// by leaving it to the system.
[[noreturn]] void End(int code) {
    std::fflush(nullptr);
    _exit(code);
}

int Run(int argc, char** argv) {
    // A window that closed before this run ended no longer reads its status lines; they are
    // lost, the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    standardMessages = qInstallMessageHandler(QuietQtMessages);
    // The application keeps the arguments it was given for as long as it lives.
    static std::vector<std::string> storage;
    static std::vector<char*> arguments = PagesKeptApart(argc, argv, storage);
    static int count = argc;
    const bool platformGiven = std::getenv("QT_QPA_PLATFORM") != nullptr;
    PrepareEngineSession(HasArgument(argc, argv, "--refresh"));
    // Never taken down: the run ends by End().
    new QApplication(count, arguments.data());
    QApplication::setApplicationName("dayvane-wallpaper");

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
    const QCommandLineOption output("output", "Only render the page, into FILE.png.", "FILE.png");
    const QCommandLineOption refresh("refresh", "Render the last page set again and set it.");
    const QCommandLineOption stop("stop", "Stop the daily refresh.");
    const QCommandLineOption size("size", "Render at WIDTHxHEIGHT instead of the screen's size.",
                                  "WIDTHxHEIGHT");
    const QCommandLineOption today("today", "Render as if today were DATE.", "YYYY-MM-DD");
    const QCommandLineOption inputs(
        "inputs",
        "What the page was written with, as Dayvane hands it over (FILE, or - for standard "
        "input): the background then shows each month as that page would.",
        "FILE");
    parser.addOptions({output, refresh, stop, size, today, inputs});
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(QApplication::arguments()))
        return Usage(parser.errorText());
    if (parser.isSet(help)) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return protocol::Done;
    }

    if (argc == 1)
        return ShowWindow(platformGiven);
    const QStringList pages = parser.positionalArguments();
    const int modes = int(parser.isSet(refresh)) + int(parser.isSet(stop)) + int(!pages.isEmpty());
    if (modes != 1 || pages.size() > 1 || (parser.isSet(output) && pages.isEmpty()))
        return Usage("give one PAGE, or --refresh, or --stop");
    RenderRequest request;
    if (parser.isSet(size)) {
        const auto parsed = ParseSize(parser.value(size));
        if (!parsed)
            return Usage("--size takes WIDTHxHEIGHT, such as 1920x1080");
        if (const auto problem = SizeProblem(parsed->width(), parsed->height(), ScreenScale()))
            return Usage("--size " + parser.value(size) + ": " + QString::fromStdString(*problem));
        request.Size = *parsed;
    }
    if (parser.isSet(today)) {
        request.Today = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!request.Today->isValid())
            return Usage("--today takes a date as YYYY-MM-DD");
    }

    const Environment environment = Environment::OfThisProcess();
    try {
        if (parser.isSet(stop)) {
            StopDailyRefresh(environment, Status);
            return protocol::Done;
        }
        if (parser.isSet(refresh)) {
            const State state = LastSetState(environment);
            const RenderRequest given = request;
            request = RefreshRequest(state, environment, Status);
            request.Size = given.Size;
            request.Today = given.Today;
            if (!request.Size.isValid())
                request.Size = QGuiApplication::platformName() == "offscreen"
                                   ? QSize(state.Width, state.Height)
                                   : ScreenSize();
            CheckSize(request.Size);
            SetPageAsBackground(WithBackgroundSettings(request, environment, Status),
                                *RouteNamed(state.Desktop), environment, Status);
            return protocol::Done;
        }
        request.Page = pages.front();
        if (parser.isSet(inputs))
            request.Inputs = InputsFrom(parser.value(inputs));
        if (!request.Size.isValid())
            request.Size = ScreenSize();
        CheckSize(request.Size);
        if (parser.isSet(output)) {
            WriteImage(request, parser.value(output), Status);
            return protocol::Done;
        }
        const auto route = FindRoute(environment);
        if (!route)
            throw std::runtime_error("No way to set the background was found on this desktop");
        SetPageAsBackground(WithBackgroundSettings(request, environment, Status), *route,
                            environment, Status);
        return protocol::Done;
    } catch (const std::exception& error) {
        Complain(error.what());
        return protocol::Failed;
    }
}

} // namespace

int main(int argc, char** argv) {
    End(Run(argc, argv));
}
