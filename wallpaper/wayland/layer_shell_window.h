// A window that is the desktop itself on a compositor with wlroots' layer shell (sway, labwc...):
// the live page in place of a picture, on the layer shell's bottom layer.
#pragma once

#include <QObject>
#include <QSize>

#include <cstdint>
#include <memory>

class QScreen;
class QWidget;
struct zwlr_layer_surface_v1;

namespace dayvane::wallpaper::wayland {

class LayerShellWindow final : public QObject {
    Q_OBJECT

public:
    // Before the QGuiApplication is made: has Qt leave the role of the windows that are to be
    // shown through this class to it.
    static void PrepareApplication();

    // Shows `window`, not shown before, over the whole of `screen`'s output, beneath every
    // window and above the compositor's own background (swaybg), never taking the keyboard, and
    // pushing nothing aside. The window must stay shown: hidden, it loses its place. The object
    // goes before the window, so that the surface's place is let go of before the surface.
    // Raises std::runtime_error where Qt, the session or the compositor cannot give it its place.
    LayerShellWindow(QWidget& window, QScreen& screen);
    ~LayerShellWindow() override;
    Q_DISABLE_COPY_MOVE(LayerShellWindow)

signals:
    // The compositor has taken the place away (its output is gone): the window shows nothing
    // more, and is to be closed.
    void Closed();

private:
    struct DestroySurface {
        void operator()(zwlr_layer_surface_v1* surface) const;
    };

    static void Configure(void* self, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height);
    static void Close(void* self, zwlr_layer_surface_v1* surface);

    QWidget& Window;
    std::unique_ptr<zwlr_layer_surface_v1, DestroySurface> Surface;
    QSize Size;
};

} // namespace dayvane::wallpaper::wayland
