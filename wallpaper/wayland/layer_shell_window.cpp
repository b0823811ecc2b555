#include "wallpaper/wayland/layer_shell_window.h"

#include "wallpaper/wayland/qt_wayland_native.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QWidget>
#include <QWindow>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dayvane::wallpaper::wayland {

namespace {

// The layer shell, bound through a queue of our own: Qt dispatches the default queue on its own
// schedule, and the configure that comes back must be waited for here.
class PrivateQueue {
public:
    explicit PrivateQueue(wl_display* display)
        : Display(display), Queue(wl_display_create_queue(display)) {
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), Queue);
        Registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
    }
    ~PrivateQueue() {
        wl_registry_destroy(Registry);
        wl_event_queue_destroy(Queue);
    }
    PrivateQueue(const PrivateQueue&) = delete;
    PrivateQueue& operator=(const PrivateQueue&) = delete;

    // Waits for the compositor to have answered everything asked so far.
    void RoundTrip() {
        if (wl_display_roundtrip_queue(Display, Queue) < 0)
            throw std::runtime_error("The Wayland compositor closed the connection.");
    }

    zwlr_layer_shell_v1* BindLayerShell() {
        struct Found {
            std::uint32_t Name = 0;
            std::uint32_t Version = 0;
        } found;
        static constexpr wl_registry_listener listener{
            .global =
                [](void* data, wl_registry*, std::uint32_t name, const char* interface,
                   std::uint32_t version) {
                    if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
                        *static_cast<Found*>(data) = {name, version};
                },
            .global_remove = [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(Registry, &listener, &found);
        RoundTrip();
        if (found.Name == 0)
            throw std::runtime_error("The Wayland compositor has no layer shell "
                                     "(zwlr_layer_shell_v1), which the desktop's window needs.");
        // All that is asked for is in the first version; the third can be let go of.
        return static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
            Registry, found.Name, &zwlr_layer_shell_v1_interface, std::min(found.Version, 3U)));
    }

private:
    wl_display* Display;
    wl_event_queue* Queue;
    wl_registry* Registry;
};

// The shell can go once it has made the surface's place, which stays (as its third version says).
struct DestroyShell {
    void operator()(zwlr_layer_shell_v1* shell) const {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(shell)) >=
            ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(shell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
    }
};

} // namespace

void LayerShellWindow::PrepareApplication() {
    LeaveBypassingWindowsRoleless();
}

LayerShellWindow::LayerShellWindow(QWidget& window, QScreen& screen) : Window(window) {
    wl_display* display = QtDisplay();
    wl_output* output = QtOutput(screen);
    window.setWindowFlags(Qt::Window | Qt::BypassWindowManagerHint);
    // Drawn at the output's scale from the first frame.
    window.setScreen(&screen);
    window.winId();
    wl_surface* surface = QtSurface(*window.windowHandle());

    PrivateQueue queue(display);
    const std::unique_ptr<zwlr_layer_shell_v1, DestroyShell> shell(queue.BindLayerShell());
    Surface.reset(zwlr_layer_shell_v1_get_layer_surface(
        shell.get(), surface, output, ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "desktop"));
    static constexpr zwlr_layer_surface_v1_listener listener{.configure = &Configure,
                                                             .closed = &Close};
    zwlr_layer_surface_v1_add_listener(Surface.get(), &listener, this);
    // The bottom layer rather than the background: sway draws a background surface that came
    // later beneath those before it, so swaybg's would hide this one.
    zwlr_layer_surface_v1_set_anchor(
        Surface.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Size 0 by 0 with all four anchors: the compositor gives the output's size.
    zwlr_layer_surface_v1_set_size(Surface.get(), 0, 0);
    // -1: over the whole output, whatever panels reserve.
    zwlr_layer_surface_v1_set_exclusive_zone(Surface.get(), -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        Surface.get(), ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // A commit with no buffer asks for the first configure; a buffer before it is a protocol
    // error, so Qt may not draw until it has been acknowledged.
    wl_surface_commit(surface);
    try {
        queue.RoundTrip();
        // No size, or a close at once: the output went as the place was asked for.
        if (!Surface || Size.isEmpty())
            throw std::runtime_error(
                "The Wayland compositor gave the desktop's window no place on the output.");
    } catch (...) {
        // Before the queue it is on goes.
        Surface.reset();
        throw;
    }

    // Later configures and the close come as Qt dispatches, in its thread of events.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Surface.get()), nullptr);
    window.resize(Size);
    window.show();
}

LayerShellWindow::~LayerShellWindow() = default;

void LayerShellWindow::DestroySurface::operator()(zwlr_layer_surface_v1* surface) const {
    zwlr_layer_surface_v1_destroy(surface);
}

void LayerShellWindow::Configure(void* self, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                                 std::uint32_t width, std::uint32_t height) {
    auto& window = *static_cast<LayerShellWindow*>(self);
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    window.Size = QSize(static_cast<int>(width), static_cast<int>(height));
    if (window.Window.isVisible())
        window.Window.resize(window.Size);
}

void LayerShellWindow::Close(void* self, zwlr_layer_surface_v1*) {
    auto& window = *static_cast<LayerShellWindow*>(self);
    window.Surface.reset();
    emit window.Closed();
}

} // namespace dayvane::wallpaper::wayland
