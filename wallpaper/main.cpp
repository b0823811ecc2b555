// dayvane-wallpaper: renders a Dayvane calendar page and makes it the desktop background.
#include "wallpaper/background_job.h"
#include "wallpaper/daily_refresh.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace dayvane::wallpaper;

constexpr int Failed = 1;
constexpr int UsageError = 2;

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool HasArgument(int argc, char** argv, const char* wanted) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

// What the engine needs before the application object exists.
void PrepareEngine(int argc, char** argv) {
    // A run from the build tree finds the design faces' aliases beside the program.
    std::error_code error;
    const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (!error && !IsSet("FONTCONFIG_FILE") && std::filesystem::exists(beside / "fonts.conf"))
        setenv("FONTCONFIG_FILE", (beside / "fonts.conf").c_str(), 1);
    // The page is drawn once, off screen: no GPU is needed, and none may be there. The engine
    // runs in this one process: starting a renderer of its own would take a tenth of the run,
    // and no helper outlives a run. The pages are the user's own files, which may reach nothing
    // but local files.
    setenv("QT_QUICK_BACKEND", "software", 0);
    // Nor OpenGL through the display: loading it would add a third to the run and 60 MB.
    setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --log-level=3 --single-process", 0);
    // Chromium refuses to start its sandbox as root; any other user keeps it.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The timer may run before the session shares its display: render off screen then, at the
    // size and scale last used.
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"))
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (HasArgument(argc, argv, "--refresh")) {
        try {
            const State state = LastSetState(Environment::OfThisProcess());
            setenv("QT_SCALE_FACTOR", std::to_string(state.Scale).c_str(), 0);
        } catch (const std::exception&) {
            // reported once the application runs
        }
    }
}

// Qt's and the engine's own notes ("Sandboxing disabled by user." and the like) say nothing a
// user can act on; stderr carries our complaints alone. DAYVANE_DEBUG lets them through.
QtMessageHandler standardMessages = nullptr;

void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg || IsSet("DAYVANE_DEBUG"))
        standardMessages(type, context, message);
}

void Status(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

std::optional<QSize> ParseSize(const QString& text) {
    const auto match = QRegularExpression(R"(^(\d{1,5})x(\d{1,5})$)").match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    return size.isEmpty() ? std::nullopt : std::optional(size);
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        throw std::runtime_error("There is no screen to take the background's size from");
    return screen->size();
}

int Usage(const QString& message) {
    std::fprintf(stderr, "dayvane-wallpaper: %s\nTry 'dayvane-wallpaper --help'.\n",
                 message.toLocal8Bit().constData());
    return UsageError;
}

} // namespace

int main(int argc, char** argv) {
    // A window that closed before this run ended no longer reads its status lines; they are
    // lost, the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    standardMessages = qInstallMessageHandler(QuietQtMessages);
    PrepareEngine(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName("dayvane-wallpaper");
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders a Dayvane calendar page and makes it the desktop background.\n"
        "A daily timer then sets it again, so that today's highlight moves.");
    parser.addPositionalArgument("PAGE", "The calendar page to set as the background.");
    const QCommandLineOption output("output", "Only render the page, into FILE.png.", "FILE.png");
    const QCommandLineOption refresh("refresh", "Render the last page set again and set it.");
    const QCommandLineOption stop("stop", "Stop the daily refresh.");
    const QCommandLineOption size("size", "Render at WIDTHxHEIGHT instead of the screen's size.",
                                  "WIDTHxHEIGHT");
    const QCommandLineOption today("today", "Render as if today were DATE.", "YYYY-MM-DD");
    parser.addOptions({output, refresh, stop, size, today});
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(QApplication::arguments()))
        return Usage(parser.errorText());
    if (parser.isSet(help)) {
        std::printf("%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    }

    const QStringList pages = parser.positionalArguments();
    const int modes = int(parser.isSet(refresh)) + int(parser.isSet(stop)) + int(!pages.isEmpty());
    if (modes != 1 || pages.size() > 1 || (parser.isSet(output) && pages.isEmpty()))
        return Usage("give one PAGE, or --refresh, or --stop");
    RenderRequest request;
    if (parser.isSet(size)) {
        const auto parsed = ParseSize(parser.value(size));
        if (!parsed)
            return Usage("--size takes WIDTHxHEIGHT, such as 1920x1080");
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
            DisableDailyRefresh();
            Status("The daily refresh is stopped");
            return 0;
        }
        if (parser.isSet(refresh)) {
            const State state = LastSetState(environment);
            request.Page = QString::fromStdString(state.Page);
            if (!request.Size.isValid())
                request.Size = QGuiApplication::platformName() == "offscreen"
                                   ? QSize(state.Width, state.Height)
                                   : ScreenSize();
            const auto route = RouteNamed(state.Desktop);
            if (!route)
                throw std::runtime_error("The desktop " + state.Desktop + " is not known");
            SetPageAsBackground(request, *route, environment, Status);
            return 0;
        }
        request.Page = pages.front();
        if (!request.Size.isValid())
            request.Size = ScreenSize();
        if (parser.isSet(output)) {
            WriteImage(request, parser.value(output), Status);
            return 0;
        }
        const auto route = FindRoute(environment);
        if (!route)
            throw std::runtime_error("No way to set the background was found on this desktop");
        SetPageAsBackground(request, *route, environment, Status);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dayvane-wallpaper: %s\n", error.what());
        return Failed;
    }
}
