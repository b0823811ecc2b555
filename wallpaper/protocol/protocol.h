#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

// What dayvane-wallpaper and the windows that start it say to each other.
namespace dayvane::wallpaper::protocol {

// The program, found beside the window's own.
constexpr std::string_view Program = "dayvane-wallpaper";

// Its options. Without any, it opens the Dayvane Background window; with a PAGE, it sets it.
namespace option {
constexpr std::string_view Output = "output";
constexpr std::string_view PageOnly = "page-only";
constexpr std::string_view Refresh = "refresh";
constexpr std::string_view Resume = "resume";
constexpr std::string_view Stop = "stop";
constexpr std::string_view Size = "size";
constexpr std::string_view Today = "today";
constexpr std::string_view Inputs = "inputs";
// The live page: on, off, start (at login), run (what the login service runs).
constexpr std::string_view Live = "live";
} // namespace option

// How a run ends.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int UsageError = 2;

// Standard output: one line for each step, as the user reads it; the last line of a run that is
// done says what it did. A line is at most this long; the window takes no more of one.
constexpr std::size_t MaxStatusLine = 4096;
// A line that starts so warns: the run goes on, but the user should know. The windows keep every
// warning of a run, not only the last line.
constexpr std::string_view WarningPrefix = "Warning: ";

// Standard error: the run's complaints, each on a line that starts so, followed by a sentence
// that says what went wrong; lines without it are not ours. The window keeps at most the last
// MaxComplaints bytes of them.
constexpr std::string_view ComplaintPrefix = "dayvane-wallpaper: ";
constexpr std::size_t MaxComplaints = 64 * 1024;

// The time budget. Every step of a run has a deadline of its own; a run that waits for another
// gives up once that one has had a whole run's time, and the window gives a run the wait and a
// whole run of its own, so that whatever a run says, the lock's complaint included, reaches it.
using std::chrono::seconds;
constexpr seconds RenderDeadline{50};
constexpr seconds EngineTeardownDeadline{10};
// The desktop portal may show a dialog first; the user gets time to answer it.
constexpr seconds PortalDeadline{120};
// Each desktop tool, unless DAYVANE_WALLPAPER_TOOL_TIMEOUT says otherwise.
constexpr seconds ToolDeadline{30};
// The window writes the inputs it hands over at once, and closes.
constexpr seconds InputsDeadline{10};
// Each calendar shown is read within its own time, and all of them within theirs, so many at
// once: a calendar that hangs holds up one reader, never the others.
constexpr seconds CalendarDeadline{10};
constexpr seconds CalendarsDeadline{30};
constexpr std::size_t CalendarReadersAtOnce = 4;
// The longest a run takes when nothing hangs, with room for a few tools that do.
constexpr seconds OneRun{270};
static_assert(CalendarsDeadline + RenderDeadline + EngineTeardownDeadline + PortalDeadline +
                  2 * ToolDeadline <=
              OneRun);
// A run that holds the run lock is ended once it has held it for OneRun, whatever holds it up;
// the lock's keeper lets the lock go a moment later, even where the run cannot end (a thread of it
// stuck in the kernel), and a run waits for another no longer than that.
constexpr seconds LockHeldAtMost = OneRun + seconds(5);
constexpr seconds LockPatience = LockHeldAtMost + seconds(5);
constexpr seconds WindowPatience = LockPatience + OneRun + seconds(30);

} // namespace dayvane::wallpaper::protocol
