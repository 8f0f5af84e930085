#include <windows.h>

#include <climits>
#include <cstdio>

#include "platform/native.h"
#include "platform/platform.h"

namespace platform {

namespace {

HANDLE to_handle(native_handle file) { return reinterpret_cast<HANDLE>(file); }

native_handle from_handle(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? no_handle
                                      : reinterpret_cast<native_handle>(file);
}

file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {true, info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
              info.nFileIndexLow};
}

HANDLE open_output(const char* name, DWORD disposition, DWORD flags) {
  return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A file on disk that is not a directory; `info` receives what it is.
bool plain_output(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(file) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One call moves at most this much; ReadFile and WriteFile count in DWORDs.
constexpr std::size_t max_transfer = 1u << 30;

}  // namespace

namespace native {

// Windows matches names regardless of case by itself.
native_handle open_for_reading(const char* name) {
  const HANDLE file =
      CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return no_handle;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return no_handle;
  }
  return from_handle(file);
}

// The Windows build reads with ReadFile and never maps: mapping is measured
// on Linux only, and a small read buffer keeps the 32-bit process far from
// the edge of its address space whatever the archive's size.
std::size_t map_window(native_handle, std::uint64_t, std::size_t,
                       const unsigned char*&) {
  return 0;
}

bool window_intact() { return true; }

void unmap_window() {}

bool seek(native_handle file, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return offset <= static_cast<std::uint64_t>(LLONG_MAX) &&
         SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN) != 0;
}

std::ptrdiff_t read(native_handle file, unsigned char* buffer,
                    std::size_t capacity) {
  DWORD got = 0;
  const DWORD want =
      static_cast<DWORD>(capacity > max_transfer ? max_transfer : capacity);
  if (!ReadFile(to_handle(file), buffer, want, &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

std::int64_t file_size(native_handle file) {
  LARGE_INTEGER size;
  if (file == no_handle || !GetFileSizeEx(to_handle(file), &size)) return -1;
  return size.QuadPart;
}

file_identity identify(native_handle file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (file == no_handle ||
      !GetFileInformationByHandle(to_handle(file), &info)) {
    return {};
  }
  return identity_of(info);
}

native_handle create_for_writing(const char* name, const file_identity& keep) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: nothing is emptied before it is checked.
  // A reparse point is opened as itself, not followed, until its tag says
  // that it is only a file kept another way.
  HANDLE file = open_output(name, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return no_handle;
  BY_HANDLE_FILE_INFORMATION info;
  bool usable = plain_output(file, info);
  if (usable && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    usable = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag,
                                          sizeof tag) != 0 &&
             !reparse_tag_leads_elsewhere(tag.ReparseTag);
    CloseHandle(file);
    if (!usable) return no_handle;
    // A cloud placeholder, a deduplicated or a system-compressed file: the
    // file itself, through the system's own handling of it, and only if the
    // name still leads to the file just checked.
    const file_identity checked = identity_of(info);
    file = open_output(name, OPEN_EXISTING, 0);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    usable = plain_output(file, info) && identity_of(info).same_as(checked);
  }
  usable = usable && !identity_of(info).same_as(keep);
  if (usable && info.nNumberOfLinks > 1) {
    // Its other names lead outside SFX: they keep the old contents, and
    // this name gets a file of its own. A file opened elsewhere without
    // delete sharing cannot lose its name and is refused; whatever takes
    // the name meanwhile is refused by CREATE_NEW, not followed.
    CloseHandle(file);
    if (!DeleteFileA(name)) return no_handle;
    file = open_output(name, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    usable = plain_output(file, info);
  }
  usable = usable && SetEndOfFile(file);
  if (!usable) {
    CloseHandle(file);
    return no_handle;
  }
  return from_handle(file);
}

bool truncate(native_handle file, std::uint64_t size) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  return size <= static_cast<std::uint64_t>(LLONG_MAX) &&
         SetFilePointerEx(to_handle(file), to, nullptr, FILE_BEGIN) != 0 &&
         SetEndOfFile(to_handle(file)) != 0;
}

bool write_all(native_handle file, const unsigned char* data,
               std::size_t size) {
  while (size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(size > max_transfer ? max_transfer : size);
    DWORD put = 0;
    if (!WriteFile(to_handle(file), data, chunk, &put, nullptr) || put == 0) {
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

bool write_both(native_handle file, const unsigned char* first,
                std::size_t first_size, const unsigned char* second,
                std::size_t second_size) {
  return write_all(file, first, first_size) &&
         write_all(file, second, second_size);
}

bool close(native_handle file) { return CloseHandle(to_handle(file)) != 0; }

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
    if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.data()) +
                                    done,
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

}  // namespace native

bool make_directory(const char* name) {
  return CreateDirectoryA(name, nullptr) != 0;
}

bool change_directory(const char* name) {
  return SetCurrentDirectoryA(name) != 0;
}

}  // namespace platform
