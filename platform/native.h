#pragma once

// What each operating system does its own way, behind archive_file.h,
// output_file.h and console.h. Each function reports failure in its result
// and never throws.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/archive_file.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace platform::native {

// Reading the archive (archive_*.cpp).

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
// Where the archive is read instead of mapped, blocks this size stay in the
// core's cache between the read, the scan and the write; a small one keeps
// the 32-bit Windows process far from the edge of its address space.
constexpr std::size_t read_block_size = 64 * 1024;
// Reads up to `size` bytes of `file`, never more than read_block_size, into
// a block of its own that each read replaces, as each window replaces the
// one before, and points `data` at them; returns how many, 0 at the end,
// -1 on error.
[[nodiscard]] std::ptrdiff_t read(native_handle file, std::size_t size,
                                  const unsigned char*& data);
// The file's size and last modification time now, the time in the units
// of file_identity::modified; false if they cannot be told.
[[nodiscard]] bool file_stamp(native_handle file, std::uint64_t& size,
                              std::int64_t& modified);

// Writing the sound files (output_*.cpp).

// Creates or empties a regular file for writing; no_handle on failure.
// What stands at `name` is looked at before it is opened for writing: a
// link is never followed, anything but a regular file is refused, and so
// is a file that may be `archive` under another name. A file with more
// names than this one keeps its contents: the name is removed and a new
// file is created there exclusively.
[[nodiscard]] native_handle create_for_writing(const char* name,
                                               const file_identity& archive);
// Writes all of `first`, then all of `second`, in one call where it can;
// returns false if any of it could not be written.
[[nodiscard]] bool write_both(native_handle file, const unsigned char* first,
                              std::size_t first_size,
                              const unsigned char* second,
                              std::size_t second_size);
// Writes all of `data`; returns false if any of it could not be written.
[[nodiscard]] bool write_all(native_handle file, const unsigned char* data,
                             std::size_t size);
// Cuts the file to `size` bytes; returns false if it cannot.
[[nodiscard]] bool truncate(native_handle file, std::uint64_t size);
// Which file `file` is open on, the archive too, with its size and last
// change; not known if it cannot be told.
[[nodiscard]] file_identity identify(native_handle file);
// Closes either file. Returns false if the close reports an error. The
// handle is gone either way.
[[nodiscard]] bool close(native_handle file);

// The console (console_*.cpp).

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
