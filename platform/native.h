#pragma once

// What each operating system does its own way, behind platform.h. Each
// function reports failure in its result and never throws.

#include <cstddef>

#include "platform/platform.h"

namespace platform::native {

// Opens an existing regular file for reading; no_handle on failure.
[[nodiscard]] native_handle open_for_reading(const char* name);
// Returns the count of bytes read, 0 at the end, -1 on error.
[[nodiscard]] std::ptrdiff_t read(native_handle file, unsigned char* buffer,
                                  std::size_t capacity);
// Creates or empties a regular file for writing; no_handle on failure. A
// link at `name` is never followed, and a file that is `keep` under another
// name is refused before anything in it changes.
[[nodiscard]] native_handle create_for_writing(const char* name,
                                               native_handle keep);
// Writes all of `data`; returns false if any of it could not be written.
[[nodiscard]] bool write_all(native_handle file, const unsigned char* data,
                             std::size_t size);
// Returns false if the close reports an error. The handle is gone either way.
[[nodiscard]] bool close(native_handle file);

}  // namespace platform::native
