#pragma once

// What the POSIX halves of the archive, the output and the file share.

#include <sys/stat.h>

#include <cstdint>

#include "platform/native_file.h"

namespace platform::posix {

inline file_identity identity_of(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
              info.st_mtim.tv_nsec};
}

}  // namespace platform::posix
