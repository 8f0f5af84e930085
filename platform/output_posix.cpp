// Writing the sound files on POSIX systems.

#include <fcntl.h>
#include <signal.h>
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
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
              info.st_mtim.tv_nsec};
}

// A write past a file-size limit (ulimit -f) then fails with EFBIG, and is
// reported as a full disk is, instead of killing the process mid-file.
void ignore_file_size_limit_signal() {
  static const bool ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

}  // namespace

namespace native {

file_identity identify(native_handle file) {
  struct stat info;
  if (file == no_handle || fstat(static_cast<int>(file), &info) != 0) return {};
  return identity_of(info);
}

native_handle create_for_writing(const char* name,
                                 const file_identity& archive) {
  ignore_file_size_limit_signal();
  // Where nothing stands at the name, as for every file of a first run, one
  // call makes a new plain file with this one name: it cannot be the archive
  // or lead anywhere else, so there is nothing to check.
  constexpr int fresh =
      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  const int made = ::open(name, fresh, 0666);
  if (made >= 0) return made;
  if (errno != EEXIST) return no_handle;
  // Something stands there. It is looked at without being opened for
  // writing, since opening a device or a FIFO can do something of its own.
  struct stat seen;
  if (lstat(name, &seen) != 0 || !S_ISREG(seen.st_mode) ||
      may_be_the_archive(identity_of(seen), archive)) {
    return no_handle;
  }
  if (seen.st_nlink > 1) {
    // Its other names lead outside SFX, into a backup, say: they keep the
    // old contents, and this name gets a file of its own, even where the
    // file is read-only. Whatever another program puts at the name
    // meanwhile is refused by O_EXCL, not followed.
    if (unlink(name) != 0) return no_handle;
    const int fd = ::open(name, fresh, 0666);
    return fd >= 0 ? fd : no_handle;
  }
  // A file of one name is emptied in place, if it is still the file looked
  // at. O_NONBLOCK keeps a FIFO put there meanwhile from waiting for a
  // reader; on a regular file it changes nothing, so it is left set.
  const int fd =
      ::open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return no_handle;
  struct stat info;
  const bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      identity_of(info).same_as(identity_of(seen)) &&
                      (info.st_size == 0 || ftruncate(fd, 0) == 0);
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
