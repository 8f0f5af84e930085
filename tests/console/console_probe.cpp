// A Windows helper for the console tests: runs the tool on a console and
// reads back what that console's window shows, as Unicode, so that a test
// sees the characters a person sees rather than the bytes the tool wrote.
//
//   console_probe shared CODEPAGE TOOL DIR OUT
//     Opens a fresh console set to CODEPAGE, runs TOOL in DIR on it and
//     waits for it to end. The console is shared with this helper.
//   console_probe alone TOOL DIR OUT
//     Opens a fresh console, hands it to TOOL alone, as a double-click in
//     Explorer does, and reads the screen from outside it until TOOL asks
//     for Enter or ends. Then OUT.ready appears, and the helper waits for
//     TOOL to end.
//
// OUT receives the screen, one row a line in UTF-8 with trailing blanks
// dropped, then a line "status N" with TOOL's exit status. The helper exits
// with 0 when it could do all this, and with 2 when it could not, saying
// why in OUT.error.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "app/texts.h"

namespace {

constexpr DWORD run_limit_ms = 60 * 1000;
// What the tool shows before it waits, as the console holds it.
const std::wstring prompt(texts::close_prompt.begin(),
                          texts::close_prompt.end());

// Where a failure is told: the helper's own console is not the test's.
std::string error_path;

[[noreturn]] void fail(const char* what) {
  const DWORD error = GetLastError();
  if (std::FILE* file = std::fopen(error_path.c_str(), "wb")) {
    std::fprintf(file, "console_probe: %s failed (error %lu)\n", what, error);
    std::fclose(file);
  }
  ExitProcess(2);
}

std::wstring widen(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  wide.resize(wide.size() - 1);
  return wide;
}

// Every row of the screen buffer, trailing blanks dropped, and no empty
// rows at the end.
std::wstring read_screen(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info))
    fail("GetConsoleScreenBufferInfo");
  std::wstring text;
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X,
                                     COORD{0, y}, &got)) {
      fail("ReadConsoleOutputCharacterW");
    }
    std::wstring line = row.substr(0, got);
    line.erase(line.find_last_not_of(L' ') + 1);
    text += line + L'\n';
  }
  while (text.size() >= 2 && text[text.size() - 1] == L'\n' &&
         text[text.size() - 2] == L'\n') {
    text.pop_back();
  }
  return text;
}

void save(const std::string& path, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      bytes.data(), size, nullptr, nullptr);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("fopen");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  if (std::fclose(file) != 0) fail("fclose");
}

HANDLE open_console(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail("opening the console");
  return handle;
}

PROCESS_INFORMATION start(const char* tool, const char* dir, HANDLE input,
                          HANDLE output, DWORD flags) {
  std::wstring command = L"\"" + widen(tool) + L"\"";
  const std::wstring directory = widen(dir);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, directory.c_str(), &startup, &process)) {
    fail("CreateProcess");
  }
  return process;
}

DWORD wait_for_end(const PROCESS_INFORMATION& process) {
  if (WaitForSingleObject(process.hProcess, run_limit_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 3);
    fail("waiting for the tool to end");
  }
  DWORD status = 0;
  if (!GetExitCodeProcess(process.hProcess, &status))
    fail("GetExitCodeProcess");
  return status;
}

std::wstring status_line(DWORD status) {
  return L"status " + std::to_wstring(status) + L"\n";
}

int run_shared(UINT code_page, const char* tool, const char* dir,
               const std::string& out) {
  FreeConsole();
  if (!AllocConsole()) fail("AllocConsole");
  if (!SetConsoleOutputCP(code_page)) fail("SetConsoleOutputCP");
  const HANDLE input = open_console(L"CONIN$");
  const HANDLE screen = open_console(L"CONOUT$");
  const PROCESS_INFORMATION process = start(tool, dir, input, screen, 0);
  const DWORD status = wait_for_end(process);
  save(out, read_screen(screen) + status_line(status));
  return 0;
}

int run_alone(const char* tool, const char* dir, const std::string& out) {
  FreeConsole();
  if (!AllocConsole()) fail("AllocConsole");
  const HANDLE input = open_console(L"CONIN$");
  const HANDLE screen = open_console(L"CONOUT$");
  // Started held, so that this helper has left the console before the tool
  // looks at who shares it; the screen is then read through the handle
  // kept from before.
  const PROCESS_INFORMATION process =
      start(tool, dir, input, screen, CREATE_SUSPENDED);
  if (!FreeConsole()) fail("FreeConsole");
  if (ResumeThread(process.hThread) == static_cast<DWORD>(-1))
    fail("ResumeThread");
  std::wstring shown;
  const ULONGLONG until = GetTickCount64() + run_limit_ms;
  for (;;) {
    shown = read_screen(screen);
    if (shown.find(prompt) != std::wstring::npos) break;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    if (GetTickCount64() > until) {
      TerminateProcess(process.hProcess, 3);
      fail("waiting for the prompt");
    }
    Sleep(100);
  }
  save(out, shown);
  save(out + ".ready", L"");
  const DWORD status = wait_for_end(process);
  save(out, shown + status_line(status));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  error_path = std::string(argv[argc - 1]) + ".error";
  if (mode == "shared" && argc == 6) {
    return run_shared(static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)),
                      argv[3], argv[4], argv[5]);
  }
  if (mode == "alone" && argc == 5) return run_alone(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: console_probe shared CODEPAGE TOOL DIR OUT\n"
               "       console_probe alone TOOL DIR OUT\n");
  return 2;
}
