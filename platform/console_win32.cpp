// The Windows console: its mode, its Unicode call and its window.

#include <windows.h>

#include <cstdio>

#include "platform/console_native.h"

namespace platform::native {

void ignore_lost_console() {}

output_facts read_output_facts() {
  output_facts facts;
  DWORD mode = 0;
  // GetConsoleMode fails when standard output is a file or a pipe.
  facts.windows_console =
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  return facts;
}

void write_console(const std::u16string& text) {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  // Small pieces: older consoles refuse a single call much over 64 KiB.
  constexpr std::size_t piece = 8 * 1024;
  std::size_t done = 0;
  while (done < text.size()) {
    const DWORD want = static_cast<DWORD>(
        text.size() - done < piece ? text.size() - done : piece);
    DWORD put = 0;
    if (!WriteConsoleW(console,
                       reinterpret_cast<const wchar_t*>(text.data()) + done,
                       want, &put, nullptr) ||
        put == 0) {
      return;
    }
    done += put;
  }
}

console_facts read_console_facts() {
  console_facts facts;
  DWORD mode = 0;
  // GetConsoleMode fails on a file, a pipe or no handle at all.
  facts.input_is_console =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  facts.output_is_console =
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  DWORD processes[2];
  facts.processes = GetConsoleProcessList(processes, 2);
  const HWND window = GetConsoleWindow();
  facts.window_visible = window != nullptr && IsWindowVisible(window) != 0;
  return facts;
}

void wait_for_enter() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace platform::native
