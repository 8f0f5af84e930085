#pragma once

// What each operating system does its own way for the console, behind
// console.h (console_posix.cpp, console_win32.cpp). Failures are ignored:
// the console is where they would be reported.

#include <string>

#include "platform/console_text.h"

namespace platform::native {

// Ignores what would end the process when its console goes away: a broken
// pipe and a hang-up on POSIX. Nothing on Windows, where closing the
// console window stops the run as Ctrl-C does.
void ignore_lost_console();
// What standard output is; asked once, before the first write to it.
[[nodiscard]] output_facts read_output_facts();
// Writes text to the Windows console that is standard output, through its
// Unicode call; failures are ignored. Never called where there is none.
void write_console(const std::u16string& text);
// The facts about the console this process runs on; all false where there
// is no such console (every POSIX terminal counts as none: it outlives us).
[[nodiscard]] console_facts read_console_facts();
// Waits until the user presses Enter, or standard input ends.
void wait_for_enter();

}  // namespace platform::native
