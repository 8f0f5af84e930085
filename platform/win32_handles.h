#pragma once

// What the Windows halves of the archive and the output share.

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/native_file.h"

namespace platform::win32 {

inline HANDLE to_handle(native_handle file) {
  return reinterpret_cast<HANDLE>(file);
}

inline native_handle from_handle(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? no_handle
                                      : reinterpret_cast<native_handle>(file);
}

// A 64-bit value that Windows gives in two 32-bit halves.
inline std::uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Moves the file pointer to `offset`; false if it cannot.
inline bool move_to(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return offset <= static_cast<std::uint64_t>(LLONG_MAX) &&
         SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

inline file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {
      true, info.dwVolumeSerialNumber,
      joined(info.nFileIndexHigh, info.nFileIndexLow),
      joined(info.nFileSizeHigh, info.nFileSizeLow),
      static_cast<std::int64_t>(joined(info.ftLastWriteTime.dwHighDateTime,
                                       info.ftLastWriteTime.dwLowDateTime))};
}

// One call moves at most this much; ReadFile and WriteFile count in DWORDs.
inline constexpr std::size_t max_transfer = 1u << 30;

}  // namespace platform::win32
