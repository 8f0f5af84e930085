#pragma once

// What the POSIX halves of the archive and the output share.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/native_file.h"

namespace platform::posix {

inline file_identity identity_of(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
              info.st_mtim.tv_nsec};
}

// Opens the very file that `looked_at` (an O_PATH descriptor) is on, with
// `flags`, through /proc/self/fd: never what a name leads to by then, so a
// FIFO or a device swapped in after the look is never opened. Waits, as any
// open does, for a lease holder to give the file back. -1 with errno
// ENOENT where /proc is not mounted.
inline int reopen(int looked_at, int flags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", looked_at);
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace platform::posix
