// Reading the archive on Windows: ReadFile in blocks, never a mapping.

#include <windows.h>

#include "platform/archive_native.h"
#include "platform/win32_handles.h"

namespace platform {

using win32::from_handle;
using win32::to_handle;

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
const bool maps_windows = false;

std::size_t map_window(native_handle, std::uint64_t, std::size_t,
                       const unsigned char*&) {
  return 0;
}

bool window_intact() { return true; }

void unmap_window() {}

bool seek(native_handle file, std::uint64_t offset) {
  return win32::move_to(to_handle(file), offset);
}

std::ptrdiff_t read(native_handle file, std::size_t size,
                    const unsigned char*& data) {
  static unsigned char block[archive_file::read_block_size];
  DWORD got = 0;
  const DWORD want =
      static_cast<DWORD>(size < sizeof block ? size : sizeof block);
  if (!ReadFile(to_handle(file), block, want, &got, nullptr)) return -1;
  data = block;
  return static_cast<std::ptrdiff_t>(got);
}

// Two light calls, both in Windows XP: GetFileInformationByHandle would
// also ask the volume for its serial number, which is not needed here and
// costs far more, and this is asked after every write.
bool file_stamp(native_handle file, std::uint64_t& size,
                std::int64_t& modified) {
  LARGE_INTEGER end;
  FILETIME written;
  if (file == no_handle || !GetFileSizeEx(to_handle(file), &end) ||
      !GetFileTime(to_handle(file), nullptr, nullptr, &written)) {
    return false;
  }
  size = static_cast<std::uint64_t>(end.QuadPart);
  modified = static_cast<std::int64_t>(
      win32::joined(written.dwHighDateTime, written.dwLowDateTime));
  return true;
}

}  // namespace native

}  // namespace platform
