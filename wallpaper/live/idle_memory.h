#pragma once

#include <cstddef>

namespace dayvane::wallpaper::live {

// Hands back to the kernel what the live page does not use while it waits: the pages of program
// code and read-only data that starting, loading and drawing touched (those needed again come
// back from the files, as Android does for apps that wait), and the heap's free memory. Gives
// how many bytes of mappings were handed back.
std::size_t ReleaseIdleMemory();

} // namespace dayvane::wallpaper::live
