#pragma once

// What each operating system does its own way to write the sound files,
// behind output_file.h (output_linux.cpp, output_win32.cpp), and the rules
// both halves apply, kept apart from the system so that the tests can
// reach them (output_file.cpp). Each function reports failure in its
// result and never throws.

#include <cstddef>
#include <cstdint>

#include "platform/native_file.h"

namespace platform {

// True where `file` may be `archive` seen under another name: the same
// file, or, through another mount of it (FUSE, NFS, SMB) that shows it
// with another device number, a file with the same inode number, size and
// modification time.
[[nodiscard]] bool may_be_the_archive(const file_identity& file,
                                      const file_identity& archive);

// Windows: true for a reparse point whose tag marks it as leading to
// another name (a symbolic link, a junction, a mount point), which is
// never written through; false for those that are just files kept another
// way (cloud placeholders, deduplicated or system-compressed files).
[[nodiscard]] bool reparse_tag_leads_elsewhere(std::uint32_t tag);

namespace native {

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
// Closes `file` and removes `name` if it still leads to that file; returns
// false if it was not removed.
[[nodiscard]] bool close_and_remove(native_handle file, const char* name);

}  // namespace native

}  // namespace platform
