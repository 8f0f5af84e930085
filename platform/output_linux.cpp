// Writing the sound files on Linux.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>

#include "platform/linux_files.h"
#include "platform/output_native.h"
#include "platform/posix_files.h"

namespace platform {

namespace {

using posix::identity_of;

// A write past a file-size limit (ulimit -f) then fails with EFBIG, and is
// reported as a full disk is, instead of killing the process mid-file.
void ignore_file_size_limit_signal() {
  static const bool ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// A new plain file with this one name, made in one call, or nothing.
constexpr int fresh =
    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Where /proc is not mounted: the name is looked at, then opened, and the
// file opened must be the one looked at. O_NONBLOCK keeps a FIFO put there
// in between from waiting for a reader, but one that has a reader is
// opened for writing before fstat turns it away.
int open_by_name(const char* name, const struct stat& seen) {
  const int fd =
      ::open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !identity_of(info).same_as(identity_of(seen))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file that stands at `name`, looked at through `looked_at`, a path
// descriptor that opens nothing: anything but a regular file of this
// name, or what may be the archive, is refused. Only then is it opened for
// writing, through the descriptor, so a FIFO or a device swapped in after
// the look is never opened; and it is emptied only while `name` still
// leads to it.
native_handle replace(const char* name, int looked_at,
                      const file_identity& archive) {
  struct stat seen;
  if (fstat(looked_at, &seen) != 0 || !S_ISREG(seen.st_mode) ||
      seen.st_nlink == 0 || may_be_the_archive(identity_of(seen), archive)) {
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
  int fd = linux_only::reopen(looked_at, O_WRONLY);
  if (fd < 0 && errno == ENOENT) fd = open_by_name(name, seen);
  if (fd < 0) return no_handle;
  struct stat now;
  const bool usable = lstat(name, &now) == 0 &&
                      identity_of(now).same_as(identity_of(seen)) &&
                      (seen.st_size == 0 || ftruncate(fd, 0) == 0);
  if (!usable) {
    ::close(fd);
    return no_handle;
  }
  return fd;
}

}  // namespace

namespace native {

native_handle create_for_writing(const char* name,
                                 const file_identity& archive) {
  ignore_file_size_limit_signal();
  // Where nothing stands at the name, as for every file of a first run, one
  // call makes a new plain file with this one name: it cannot be the archive
  // or lead anywhere else, so there is nothing to check.
  const int made = ::open(name, fresh, 0666);
  if (made >= 0) return made;
  if (errno != EEXIST) return no_handle;
  // Something stands there. It is looked at without being opened for
  // writing, since opening a device or a FIFO can do something of its own.
  const int looked_at = ::open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (looked_at < 0) return no_handle;
  const native_handle file = replace(name, looked_at, archive);
  ::close(looked_at);
  return file;
}

bool truncate(native_handle file, std::uint64_t size) {
  return size <=
             static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}

bool close_and_remove(native_handle file, const char* name) {
  struct stat open_file;
  struct stat at_name;
  const bool same = fstat(static_cast<int>(file), &open_file) == 0 &&
                    lstat(name, &at_name) == 0 &&
                    identity_of(at_name).same_as(identity_of(open_file));
  const bool removed = same && unlink(name) == 0;
  // Written to no more: whatever its close says, nothing is lost.
  (void)::close(static_cast<int>(file));
  return removed;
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

}  // namespace native

bool make_directory(const char* name) { return ::mkdir(name, 0777) == 0; }

bool change_directory(const char* name) { return ::chdir(name) == 0; }

}  // namespace platform
