#pragma once

// What each operating system does its own way to read the archive, behind
// archive_file.h (archive_linux.cpp, archive_win32.cpp). Each function
// reports failure in its result and never throws.

#include <cstddef>
#include <cstdint>

#include "platform/archive_file.h"
#include "platform/native_file.h"

namespace platform::native {

// Opens an existing regular file for reading; no_handle on failure.
[[nodiscard]] native_handle open_for_reading(const char* name);
// Maps up to `size` bytes of `file` from `offset` for reading, fewer where
// the file ends sooner, and points `data` at them; returns how many, 0 past
// the file's end or where the file cannot be mapped or has holes. One
// window at a time: each replaces the one before.
[[nodiscard]] std::size_t map_window(native_handle file, std::uint64_t offset,
                                     std::size_t size,
                                     const unsigned char*& data);
// False if part of the current window could not be read, the file cut
// short under it or its pages unreadable, so that part of what it lent was
// not the file's.
[[nodiscard]] bool window_intact();
// Unmaps the window, if any.
void unmap_window();
// Moves the read position to `offset`; returns false if it cannot.
[[nodiscard]] bool seek(native_handle file, std::uint64_t offset);
// Whether map_window ever maps: the Windows build reads every block, which
// keeps the 32-bit process far from the edge of its address space.
extern const bool maps_windows;
// Reads up to `size` bytes of `file`, never more than
// archive_file::read_block_size (a block that stays in the core's cache
// between the read, the scan and the write), into
// a block of its own that each read replaces, as each window replaces the
// one before, and points `data` at them; returns how many, 0 at the end,
// -1 on error.
[[nodiscard]] std::ptrdiff_t read(native_handle file, std::size_t size,
                                  const unsigned char*& data);
// The file's size and last modification time now, the time in the units
// of file_identity::modified; false if they cannot be told.
[[nodiscard]] bool file_stamp(native_handle file, std::uint64_t& size,
                              std::int64_t& modified);

}  // namespace platform::native
