// Writing the sound files on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>

#include "platform/native.h"

namespace platform {

namespace {

file_identity identity_of(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

namespace native {

file_identity identify(native_handle file) {
  struct stat info;
  if (file == no_handle || fstat(static_cast<int>(file), &info) != 0) return {};
  return identity_of(info);
}

native_handle create_for_writing(const char* name, const file_identity& keep) {
  // Where nothing stands at the name, as for every file of a first run, one
  // call makes a new plain file with this one name: it cannot be the archive
  // or lead anywhere else, so there is nothing to check.
  constexpr int fresh =
      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  const int made = ::open(name, fresh, 0666);
  if (made >= 0) return made;
  if (errno != EEXIST) return no_handle;
  // Not emptied on open: what stands at the name is checked first. A link
  // is refused by O_NOFOLLOW, and O_NONBLOCK keeps a FIFO from waiting for a
  // reader until it is turned away below; on a regular file it changes
  // nothing, so it is left set.
  constexpr int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(name, flags, 0666);
  if (fd < 0) return no_handle;
  struct stat info;
  bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                !identity_of(info).same_as(keep);
  if (usable && info.st_nlink > 1) {
    // Its other names lead outside SFX, into a backup, say: they keep the
    // old contents, and this name gets a file of its own. Whatever another
    // program puts at the name meanwhile is refused by O_EXCL, not followed.
    ::close(fd);
    if (unlink(name) != 0) return no_handle;
    fd = ::open(name, flags | O_EXCL, 0666);
    if (fd < 0) return no_handle;
    usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  }
  usable = usable && (info.st_size == 0 || ftruncate(fd, 0) == 0);
  if (!usable) {
    ::close(fd);
    return no_handle;
  }
  return fd;
}

bool truncate(native_handle file, std::uint64_t size) {
  return size <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}

bool write_all(native_handle file, const unsigned char* data,
               std::size_t size) {
  while (size > 0) {
    const std::size_t chunk = size > SSIZE_MAX ? SSIZE_MAX : size;
    const ssize_t put = ::write(static_cast<int>(file), data, chunk);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool write_both(native_handle file, const unsigned char* first,
                std::size_t first_size, const unsigned char* second,
                std::size_t second_size) {
  iovec parts[2] = {{const_cast<unsigned char*>(first), first_size},
                    {const_cast<unsigned char*>(second), second_size}};
  ssize_t put = 0;
  do {
    put = ::writev(static_cast<int>(file), parts, 2);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return false;
  // A short write finishes the rest one part at a time.
  auto done = static_cast<std::size_t>(put);
  if (done < first_size) {
    return write_all(file, first + done, first_size - done) &&
           write_all(file, second, second_size);
  }
  done -= first_size;
  return write_all(file, second + done, second_size - done);
}

bool close(native_handle file) {
  // Not retried on EINTR: on Linux the descriptor is already gone then.
  return ::close(static_cast<int>(file)) == 0;
}

}  // namespace native

bool make_directory(const char* name) { return ::mkdir(name, 0777) == 0; }

bool change_directory(const char* name) { return ::chdir(name) == 0; }

}  // namespace platform
