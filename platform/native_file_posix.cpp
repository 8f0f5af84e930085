// A file's identity and its close, on POSIX systems.

#include <sys/stat.h>
#include <unistd.h>

#include "platform/native_file.h"
#include "platform/posix_files.h"

namespace platform::native {

file_identity identify(native_handle file) {
  struct stat info;
  if (file == no_handle || fstat(static_cast<int>(file), &info) != 0) return {};
  return posix::identity_of(info);
}

bool close(native_handle file) {
  // Not retried on EINTR: on Linux the descriptor is already gone then.
  return ::close(static_cast<int>(file)) == 0;
}

}  // namespace platform::native
