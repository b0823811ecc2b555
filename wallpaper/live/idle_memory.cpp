#include "wallpaper/live/idle_memory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace dayvane::wallpaper::live {

namespace {

// Linux 5.4's; older kernels refuse it, and keep the pages.
#ifndef MADV_PAGEOUT
constexpr int MADV_PAGEOUT = 21;
#endif

} // namespace

std::size_t ReleaseIdleMemory() {
    std::size_t released = 0;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "re")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            unsigned long from = 0;
            unsigned long to = 0;
            char permissions[5] = {};
            int name = 0;
            if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &from, &to, permissions, &name) < 3)
                continue;
            // A file's pages that nothing writes: what a process reads them from again. Pages
            // written since they were read (relocations) are the process's own, and stay.
            const bool ofFile = name > 0 && line[name] == '/';
            const bool unwritten =
                permissions[0] == 'r' && permissions[1] == '-' && permissions[3] == 'p';
            if (ofFile && unwritten &&
                madvise(reinterpret_cast<void*>(from), to - from, MADV_PAGEOUT) == 0)
                released += to - from;
        }
        std::fclose(maps);
    }
    malloc_trim(0);
    return released;
}

} // namespace dayvane::wallpaper::live
