#pragma once

// Shared on purpose by the archive reader and the sound-file writer, and by
// nothing else: both hold an OS file handle and close it, and the writer
// must tell the archive apart from whatever stands at a sound's name, so
// both speak of a file's identity. Each per-OS half defines these once.

#include <cstdint>

namespace platform {

// An OS file handle: a descriptor on POSIX, a HANDLE on Windows.
using native_handle = std::intptr_t;
constexpr native_handle no_handle = -1;

// Which file a handle is open on, whatever its name (the device and inode
// on POSIX, the volume and file index on Windows), and its size and last
// change as they are now.
struct file_identity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  // Nanoseconds on POSIX, 100-nanosecond units on Windows.
  std::int64_t modified = 0;

  // True only when both are known and name the same file.
  [[nodiscard]] bool same_as(const file_identity& other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};

namespace native {

// Which file `file` is open on; not known if it cannot be told.
[[nodiscard]] file_identity identify(native_handle file);
// Closes `file`. Returns false if the close reports an error; the handle is
// gone either way.
[[nodiscard]] bool close(native_handle file);

}  // namespace native

}  // namespace platform
