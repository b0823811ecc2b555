#include "wallpaper/background_job.h"

#include "wallpaper/daily_refresh.h"
#include "wallpaper/desktop_setter.h"
#include "wallpaper/file_error.h"
#include "wallpaper/page_renderer.h"
#include "wallpaper/saved_file.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

namespace fs = std::filesystem;

// A grab that holds one colour only has lost the page on the way.
bool IsBlank(const QImage& image) {
    // The grab has 32 bits to a pixel: read as it is, not through a converted copy.
    if (image.depth() != 32)
        return IsBlank(image.convertToFormat(QImage::Format_RGB32));
    const auto first = *reinterpret_cast<const quint32*>(image.constScanLine(0));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(),
                         [first](quint32 pixel) { return pixel == first; }))
            return false;
    }
    return true;
}

Rendering Render(const RenderRequest& request, const StatusFunction& status) {
    status("Rendering " + request.Page + " ...");
    Rendering rendering = RenderPage(request.Page, request.Size, request.Today);
    if (IsBlank(rendering.Image))
        throw std::runtime_error("The page " + request.Page.toStdString() + " rendered blank");
    if (rendering.NotForThisMonth)
        status("The page is not for the current month: no day is highlighted");
    return rendering;
}

void Save(Rendering& rendering, const fs::path& file) {
    const QByteArray png = rendering.Png.get();
    SaveFile(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
             "write the image");
}

QString Path(const fs::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

void WriteImage(const RenderRequest& request, const QString& output, const StatusFunction& status) {
    const fs::path file = output.toStdString();
    RefuseAnythingButARegularFile(file, "write the image");
    Rendering rendering = Render(request, status);
    Save(rendering, file);
    status("Wrote " + output);
}

void SetPageAsBackground(const RenderRequest& request, const Route& route,
                         const Environment& environment, const StatusFunction& status) {
    const Places places = Places::For(environment);
    const State previous = ReadState(places.StateFile).value_or(State{});
    Rendering rendering = Render(request, status);

    MakeFolders(places.ImageFolder);
    const fs::path image = NewImagePath(places.ImageFolder);
    Save(rendering, image);
    status("Setting the " + QString::fromStdString(route.Name) + " background ...");
    try {
        SetBackground(route, Path(image));
    } catch (...) {
        std::error_code ignored; // the desktop's own complaint is the one to report
        fs::remove(image, ignored);
        throw;
    }

    State state{QFileInfo(request.Page).absoluteFilePath().toStdString(),
                route.Name,
                image.string(),
                request.Size.width(),
                request.Size.height(),
                rendering.Image.devicePixelRatio(),
                previous.TimerEnabled};
    WriteState(places.StateFile, state);
    RemoveImagesExcept(places.ImageFolder, image, previous.Image);
    if (!state.TimerEnabled) {
        try {
            EnableDailyRefresh(environment);
        } catch (const std::exception& error) {
            throw std::runtime_error(
                "The background is set, but its daily refresh could not be enabled: " +
                std::string(error.what()));
        }
        state.TimerEnabled = true;
        WriteState(places.StateFile, state);
    }
    QString done =
        "Set as the " + QString::fromStdString(route.Name) + " background: " + Path(image);
    if (rendering.NotForThisMonth)
        done += " (the page is not for the current month)";
    status(done);
}

State LastSetState(const Environment& environment) {
    const std::optional<State> state = ReadState(Places::For(environment).StateFile);
    if (!state || state->Page.empty())
        throw std::runtime_error("No background has been set yet");
    return *state;
}

} // namespace dayvane::wallpaper
