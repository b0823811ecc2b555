// dv-virtual-pointer WIDTHxHEIGHT: a pointer on the compositor's seat that moves to each "X Y"
// read from its input, in a layout of outputs WIDTHxHEIGHT; it is there until the input ends.
#include "wallpaper/wayland/tests/virtual_pointer.h"

#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    unsigned width = 0;
    unsigned height = 0;
    if (argc != 2 || std::sscanf(argv[1], "%ux%u", &width, &height) != 2) {
        std::fprintf(stderr, "Usage: dv-virtual-pointer WIDTHxHEIGHT < moves\n");
        return 2;
    }
    try {
        dayvane::test::VirtualPointer pointer;
        for (unsigned x = 0, y = 0; std::cin >> x >> y;)
            pointer.MoveTo(x, y, width, height);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
