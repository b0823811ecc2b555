#pragma once

#include <cstddef>
#include <string_view>

// What dayvane-wallpaper and the window that starts it say to each other.
namespace dayvane::wallpaper::protocol {

// How a run ends.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int UsageError = 2;

// Standard output: one line for each step, as the user reads it; the last line of a run that is
// done says what it did. A line is at most this long; the window takes no more of one.
constexpr std::size_t MaxStatusLine = 4096;

// Standard error: the run's complaints, each on a line that starts so, followed by a sentence
// that says what went wrong; lines without it are not ours. The window keeps at most the last
// MaxComplaints bytes of them.
constexpr std::string_view ComplaintPrefix = "dayvane-wallpaper: ";
constexpr std::size_t MaxComplaints = 64 * 1024;

} // namespace dayvane::wallpaper::protocol
