// A pointer of the test's own on a wlroots compositor (zwlr_virtual_pointer_v1), moved where a
// test says, as a user's mouse would be.
#pragma once

#include <cstdint>

struct wl_display;
struct zwlr_virtual_pointer_v1;

namespace dayvane::test {

class VirtualPointer {
public:
    // Adds the pointer to the seat of the compositor of WAYLAND_DISPLAY. Raises
    // std::runtime_error where there is none, or it has no virtual pointers.
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Moves the pointer to (x, y) in the layout of the outputs, `width` by `height`, and returns
    // once the compositor has it.
    void MoveTo(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

private:
    wl_display* Display;
    zwlr_virtual_pointer_v1* Pointer = nullptr;
    std::uint32_t Time = 0;
};

} // namespace dayvane::test
