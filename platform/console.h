#pragma once

#include <string_view>

// The console. The tool writes its text as the bytes of code page 437 and
// never asks who reads it; this layer decides once, at the first write,
// what standard output is, and turns the text into the form that reader
// takes.
namespace platform {

// Lets the run outlive its console: where the reader goes away (output
// piped into `head`) or the terminal closes, writes to the console fail and
// are ignored, instead of ending the process with a sound cut short.
// Ctrl-C still stops it: that is asked for. Sets the process's signal
// dispositions, so main calls it once, before it writes anything.
void outlive_the_console();

// Writes text to standard output through a buffer, in the form its reader
// takes. Failures are ignored: the console is where failures would be
// reported.
void console_write(std::string_view text);
// Sends what is buffered to the console now.
void console_flush();

// Flushes the console and ends the process with `status`. Where the console
// window would close with the process, it first shows `close_prompt` on a
// line of its own and waits for Enter, so that the run's last line can be
// read.
[[noreturn]] void exit_process(int status, std::string_view close_prompt);

}  // namespace platform
