/*
 * Moves a pointer over a Wayland connection held for the object's life: the constructor binds the
 * manager and makes the pointer from it, and the destructor takes the pointer away before
 * disconnecting. Requests are only buffered when made, so each of these steps, and each move, ends
 * with a round trip that sends them and waits until the compositor has handled them.
 */
#include "wallpaper/wayland/tests/virtual_pointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

namespace dayvane::test {

VirtualPointer::VirtualPointer() : Display(wl_display_connect(nullptr)) {
    if (Display == nullptr)
        throw std::runtime_error("Cannot reach the Wayland compositor.");
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    static constexpr wl_registry_listener listener{
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                    *static_cast<zwlr_virtual_pointer_manager_v1**>(data) =
                        static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
                            registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(Display);
    wl_registry_add_listener(registry, &listener, &manager);
    wl_display_roundtrip(Display);
    wl_registry_destroy(registry);
    // Still null when the global was not announced or the round trip failed. A constructor that
    // throws gets no destructor call, so the connection is closed here.
    if (manager == nullptr) {
        wl_display_disconnect(Display);
        throw std::runtime_error("The compositor has no virtual pointers.");
    }
    // No seat named: the compositor's default one.
    Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    // Frees the client's side of the manager alone; the pointer made from it stays.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
    wl_display_roundtrip(Display);
}

VirtualPointer::~VirtualPointer() {
    zwlr_virtual_pointer_v1_destroy(Pointer);
    wl_display_roundtrip(Display);
    wl_display_disconnect(Display);
}

// The position counts as a share of the extent: x 960 with width 1920 is halfway across.
void VirtualPointer::MoveTo(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                            std::uint32_t height) {
    // Each event a millisecond after the one before: the compositor passes the times on.
    zwlr_virtual_pointer_v1_motion_absolute(Pointer, ++Time, x, y, width, height);
    zwlr_virtual_pointer_v1_frame(Pointer);
    if (wl_display_roundtrip(Display) < 0)
        throw std::runtime_error("The compositor closed the connection.");
}

} // namespace dayvane::test
