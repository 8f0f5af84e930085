#pragma once

// What the Linux halves of the archive and the output share: the calls
// that only Linux has, kept out of the POSIX halves.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform::linux_only {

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

}  // namespace platform::linux_only
