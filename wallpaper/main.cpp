// dayvane-wallpaper: renders a Dayvane calendar page and makes it the desktop background.
// Without arguments it hands over to the Dayvane Background window, which does not load the
// browser engine.
#include "platform/clock.h"
#include "platform/saved_file.h"
#include "wallpaper/command_line.h"
#include "wallpaper/desktops/route.h"
#include "wallpaper/live/live_run.h"
#include "wallpaper/live/live_switch.h"
#include "wallpaper/month/page_to_show.h"
#include "wallpaper/protocol/protocol.h"
#include "wallpaper/refresh/policy.h"
#include "wallpaper/render/engine_session.h"
#include "wallpaper/render/page_renderer.h"
#include "wallpaper/render/png_encoder.h"
#include "wallpaper/screens/screen.h"
#include "wallpaper/session/session_screens.h"
#include "wallpaper/set_background.h"
#include "wallpaper/state/kept_inputs.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace dayvane;
using namespace dayvane::wallpaper;

// Qt's and the engine's own notes ("Sandboxing disabled by user." and the like) say nothing a
// user can act on: stderr carries our complaints alone. QT_LOGGING_RULES, read after these rules,
// lets any category through, ours (dayvane.render, dayvane.desktops, ...) among them.
void QuietLogging() {
    QLoggingCategory::setFilterRules("*.debug=false\n*.info=false\n*.warning=false\n");
}

// One line each: a line break in what it names (a calendar's path) would cut a warning in two.
void Status(QString line) {
    line.replace('\n', ' ').replace('\r', ' ');
    std::printf("%s\n", line.toLocal8Bit().left(protocol::MaxStatusLine).constData());
    std::fflush(stdout);
}

void Complain(const std::string& message) {
    std::fprintf(stderr, "%s%s\n", protocol::ComplaintPrefix.data(), message.c_str());
}

// The window is a program of its own beside this one; it takes this one's place.
int ShowWindow(char** argv) {
    const std::string window = platform::BesideThisProgram("dayvane-background");
    execv(window.c_str(), argv);
    Complain("The Dayvane Background window " + window +
             " cannot be started: " + std::strerror(errno));
    return protocol::Failed;
}

// The screens to render for: one of the size asked for, standing for all; else `fromState`,
// where given, held to what real screens are (a state may be forged); else the session's. Raises
// std::runtime_error for a screen the engine must not be asked to draw.
std::vector<screens::Screen> ScreensFor(const CommandLine& line,
                                        std::vector<screens::Screen> fromState = {}) {
    if (line.Size)
        return {session::EveryScreenAt(*line.Size)};
    if (!fromState.empty()) {
        screens::CheckAsARealLayout(fromState);
        return fromState;
    }
    return session::SessionScreens();
}

month::SetRequest PageRequest(const CommandLine& line) {
    month::SetRequest request;
    request.Page = line.Page;
    request.Today = line.Today;
    request.Screens = ScreensFor(line);
    if (line.Inputs == "-")
        request.Inputs = state::ReadHandedOverInputs();
    else if (!line.Inputs.isEmpty())
        request.Inputs = state::ReadInputsFile(line.Inputs.toStdString(), "the inputs handed over");
    return request;
}

// What a set would put on the first screen: the month's page with its events, today's message,
// the readable texts and the covering picture as the user chose them; or, with --page-only, the
// page alone, as a browser draws it.
void WriteImage(const CommandLine& line, const platform::Environment& environment) {
    const std::filesystem::path file = line.Output.toStdString();
    platform::RefuseAnythingButARegularFile(file, "write the image");
    month::SetRequest request = PageRequest(line);
    request.Screens.resize(1);
    const screens::Screen screen = request.Screens.front();
    // The month's page of this image alone, apart from the one a set under way writes.
    const QTemporaryDir pages;
    if (!pages.isValid())
        throw std::runtime_error("No folder for the month's page could be made: " +
                                 pages.errorString().toStdString());
    state::Places places = state::Places::For(environment);
    places.ImageFolder = pages.path().toStdString();
    std::function<month::ShownPage()> page = [&] {
        return month::PageToShow(request, places, Status);
    };
    if (line.PageOnly) {
        request.ShowToday = request.ReadableText = request.CoverScreen = request.Marks = false;
        page = [&] { return month::ShownPage{request.Page, {}}; };
    } else {
        request = month::WithBackgroundSettings(request, environment, Status);
    }
    const render::Rendering rendering = render::RenderForRun(
        request, {{QSize(screen.Width, screen.Height), screen.Scale}}, Status, page);
    const QByteArray png = render::EncodePng(rendering.Images.front());
    platform::SaveFile(file,
                       std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                       "write the image");
    Status("Wrote " + line.Output);
}

void SetPage(const CommandLine& line, const platform::Environment& environment) {
    const auto route = desktops::FindRoute(environment);
    if (!route)
        throw std::runtime_error("No way to set the background was found on this desktop");
    SetPageAsBackground(month::WithBackgroundSettings(PageRequest(line), environment, Status),
                        *route, environment, Status);
}

// The refresh, or with `resume` the last page set again whatever the desktop shows.
void Refresh(const CommandLine& line, const platform::Environment& environment, bool resume) {
    const state::State state = refresh::LastSetState(environment);
    month::SetRequest request = refresh::RefreshRequest(state, environment, Status);
    request.Refresh = !resume;
    request.FromState = true;
    request.Today = line.Today;
    // Off screen, the last set's screens stand in for the session's; in a session, screens
    // added, taken away or turned since are followed.
    std::vector<screens::Screen> lastScreens;
    if (QGuiApplication::platformName() == "offscreen") {
        for (const screens::ScreenImage& screen : state.Screens)
            lastScreens.push_back(screen.Where);
    }
    request.Screens = ScreensFor(line, lastScreens);
    SetPageAsBackground(month::WithBackgroundSettings(request, environment, Status),
                        *desktops::RouteNamed(state.Desktop), environment, Status);
}

// --live: on, off, at login, or shown here.
int Live(const CommandLine& line, const platform::Environment& environment,
         const desktops::LiveOffer& offer) {
    switch (line.Live) {
    case CommandLine::LiveSwitch::On:
        // Plasma's wallpaper takes the page from a set.
        if (live::TurnLiveOn(environment, Status))
            Refresh(line, environment, false);
        break;
    case CommandLine::LiveSwitch::Off:
        live::TurnLiveOff(environment, Status);
        break;
    case CommandLine::LiveSwitch::Start:
        live::StartLiveAtLogin(environment, Status);
        break;
    case CommandLine::LiveSwitch::Run:
        return live::RunLivePage(environment, offer, Status);
    }
    return protocol::Done;
}

int Run(int argc, char** argv) {
    // A window that closed before this run ended no longer reads its status lines; they are
    // lost, the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 1)
        return ShowWindow(argv);
    QuietLogging();
    const platform::Environment environment = platform::Environment::OfThisProcess();
    // Neither is taken down: the run ends by End().
    static Arguments arguments(argc, argv);
    desktops::LiveOffer liveOffer;
    if (arguments.AsksToRunLive())
        liveOffer = live::PrepareLiveSession(environment);
    else
        render::PrepareEngineSession(environment, arguments.AsksForTheLastSet());
    new QApplication(arguments.Count(), arguments.ForQt());
    QApplication::setApplicationName(QString::fromUtf8(protocol::Program));

    try {
        const CommandLine line = arguments.Read(session::PrimaryScale());
        // Neither is taken down: the run ends by End().
        static std::optional<platform::ShiftedClock> clock;
        if (line.Clock)
            clock.emplace(std::chrono::system_clock::from_time_t(line.Clock->toSecsSinceEpoch()));
        switch (line.What) {
        case CommandLine::Command::Help:
            std::printf("%s", line.HelpText.toLocal8Bit().constData());
            break;
        case CommandLine::Command::Output:
            WriteImage(line, environment);
            break;
        case CommandLine::Command::Set:
            SetPage(line, environment);
            break;
        case CommandLine::Command::Refresh:
        case CommandLine::Command::Resume:
            Refresh(line, environment, line.What == CommandLine::Command::Resume);
            break;
        case CommandLine::Command::Stop:
            refresh::StopDailyRefresh(environment, Status);
            live::EndLivePage(environment, Status);
            break;
        case CommandLine::Command::Live:
            return Live(line, environment, liveOffer);
        }
        return protocol::Done;
    } catch (const UsageError& usage) {
        Complain(std::string(usage.what()) + "\nTry 'dayvane-wallpaper --help'.");
        return protocol::UsageError;
    } catch (const std::exception& error) {
        Complain(error.what());
        return protocol::Failed;
    }
}

// Ends the run once all it did is on disk and said. The engine is not taken down: a page whose
// script never stops holds the engine's teardown for ever, and a one-shot run loses nothing
// by leaving it to the system.
[[noreturn]] void End(int code) {
    std::fflush(nullptr);
    _exit(code);
}

} // namespace

int main(int argc, char** argv) {
    End(Run(argc, argv));
}
