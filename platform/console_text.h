#pragma once

// The console's rules, apart from the system: which form a reader takes,
// how the tool's text is turned into it, and when the window must wait.
// Private to console.cpp, its per-OS halves and their tests.

#include <string>
#include <string_view>

namespace platform {

enum class console_form {
  bytes,       // unchanged: a file, a pipe, or a terminal in another encoding
  utf8_frame,  // a terminal that expects UTF-8: the frame goes in UTF-8
  unicode,     // a Windows console: every character through its Unicode
               // call, so the code page and the C runtime change nothing
};

// What the form depends on: what standard output is.
struct output_facts {
  bool windows_console = false;  // GetConsoleMode succeeds on it
  bool terminal = false;         // a POSIX terminal
  bool terminal_utf8 = false;    // the user's locale there is UTF-8
};
[[nodiscard]] console_form choose_console_form(const output_facts& facts);

// The box-drawing character that a frame byte of code page 437 stands for
// (U+250C for 0xDA, and so on); 0 for any other byte.
[[nodiscard]] char16_t frame_character(unsigned char byte);
// The text with the eight frame bytes as UTF-8 box-drawing characters and
// every other byte as it stands, for a terminal that expects UTF-8.
[[nodiscard]] std::string frame_as_utf8(std::string_view text);
// Console text as a Windows console's Unicode call takes it: each newline
// as a carriage return and a line feed, the frame as its box characters,
// ASCII as it stands, and U+FFFD for any other byte.
[[nodiscard]] std::u16string console_text_as_utf16(std::string_view text);

// What a program can tell about the console it runs on.
struct console_facts {
  bool input_is_console = false;
  bool output_is_console = false;
  unsigned long processes = 0;  // attached to the console, this one included
  bool window_visible = false;
};
// True when the console was made for this process alone and a person can
// see it, as after a double-click in Explorer: its window closes the
// moment the process ends.
[[nodiscard]] bool console_closes_with_process(const console_facts& facts);

}  // namespace platform
