#include "wallpaper/render/engine_session.h"

#include "platform/environment.h"
#include "wallpaper/session/session_probe.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace dayvane::wallpaper::render {

namespace {

Q_LOGGING_CATEGORY(sessionLog, "dayvane.render.session")

void UseBuildTreeFonts(const platform::Environment& environment) {
    // A run from the build tree finds the design faces' aliases beside the program.
    std::error_code error;
    const std::filesystem::path fonts = platform::BesideThisProgram("fonts.conf");
    if (!fonts.empty() && !environment.Variable("FONTCONFIG_FILE") &&
        std::filesystem::exists(fonts, error))
        setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
}

} // namespace

void PrepareEngineSession(const platform::Environment& environment, bool refresh) {
    UseBuildTreeFonts(environment);
    // The picture follows the screens and the desktop's own scale alone: a run started from a
    // window that its user has Qt draw larger is drawn as any other.
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        unsetenv(scaling);
    // The page is drawn once, off screen: no GPU is needed, and none may be there; nor OpenGL
    // through the display, which would add a third to the run and 60 MB. The engine runs in
    // this one process: starting a renderer of its own would take a tenth of the run, and no
    // helper outlives a run. The pages are the user's own files, which reach nothing but local
    // files.
    setenv("QT_QUICK_BACKEND", "software", 0);
    setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --log-level=3 --single-process", 0);
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    if (environment.Variable("QT_QPA_PLATFORM")) {
        qCDebug(sessionLog) << "the platform given is used:"
                            << environment.Variable("QT_QPA_PLATFORM")->c_str();
        return;
    }
    const bool wayland = session::WaylandAnswers(environment);
    const bool x = session::XAnswers(environment);
    if (wayland || x) {
        // Qt takes the first of these that starts.
        setenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
        qCDebug(sessionLog) << "the session's display answers:" << (wayland ? "Wayland" : "X");
        return;
    }
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qCDebug(sessionLog) << "no display answers: the page is drawn off screen";
    if (refresh) {
        try {
            const auto state = state::ReadState(state::Places::For(environment).StateFile);
            if (state)
                setenv("QT_SCALE_FACTOR", std::to_string(state->Screens[0].Where.Scale).c_str(), 0);
        } catch (const std::exception&) {
            // said once the application runs
        }
    }
}

} // namespace dayvane::wallpaper::render
