/*
 * Opens a short-lived connection of its own, has the compositor list its globals, and notes in one
 * flag whether the layer shell is among them.
 */
#include "wallpaper/wayland/compositor.h"

#include <wayland-client.h>

#include <cstring>

namespace dayvane::wallpaper::wayland {

bool OffersLayerShell(const std::string& display) {
    wl_display* link = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (link == nullptr)
        return false;
    bool offered = false;
    static constexpr wl_registry_listener listener{
        .global =
            [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
                // The name the protocol's XML gives its global.
                if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
                    *static_cast<bool*>(data) = true;
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(link);
    wl_registry_add_listener(registry, &listener, &offered);
    // The globals arrive as events, and the listener runs only inside this round trip: `offered`
    // must not be read before it. A negative result is a failed connection, which counts as no
    // offer.
    const bool answered = wl_display_roundtrip(link) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(link);
    return answered && offered;
}

} // namespace dayvane::wallpaper::wayland
