// Loaded into the tool with LD_PRELOAD, this plays another program at one
// exact moment of a run, or watches what the tool opens. Set by the
// environment:
//
//   INTERPOSE_ARCHIVE=PATH  the archive the actions change
//   INTERPOSE_ACTION=
//     cut-during-write      at the first write of 256 KiB or more, cut the
//                           archive to INTERPOSE_CUT_TO bytes before the
//                           write and grow it back to its old size after it
//     grow-on-read          at the first read of the archive, add bytes to
//                           its end first (a copy still in progress)
//     grow-and-cut-on-read  the same, then cut it back to its old size
//                           once the read is done
//     swap-after-look       right after the tool first looks at the name
//                           INTERPOSE_SWAP_NAME (an lstat of it, or an
//                           O_PATH open), move what stands there to NAME.moved
//                           and rename INTERPOSE_SWAP_WITH to that name
//   INTERPOSE_FAIL_TRUNCATE=1  every ftruncate fails, as on a failing disk
//   INTERPOSE_OPEN_LOG=PATH every open for writing that could open
//                           something other than a regular file (one
//                           stands at the name, and O_EXCL is not set), or
//                           that did open one, is logged there, a name a
//                           line

// It defines read() itself, which the C library's fortified inline read()
// would clash with (clang says so): the hardening's fortified calls are not
// for this file.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename function>
function* real(const char* name) {
  return reinterpret_cast<function*>(dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool action_is(const char* name) {
  const char* action = setting("INTERPOSE_ACTION");
  return action != nullptr && std::strcmp(action, name) == 0;
}

bool done = false;  // each action happens once

bool is_archive(int fd) {
  const char* archive = setting("INTERPOSE_ARCHIVE");
  struct stat a, b;
  return archive != nullptr && stat(archive, &a) == 0 && fstat(fd, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

off_t archive_size() {
  struct stat info;
  const char* archive = setting("INTERPOSE_ARCHIVE");
  return archive != nullptr && stat(archive, &info) == 0 ? info.st_size : -1;
}

void resize_archive(off_t size) {
  if (truncate(setting("INTERPOSE_ARCHIVE"), size) != 0) std::abort();
}

void grow_archive() {
  static const char more[] = "RIFFgrown-after-the-end-RIFFand-more";
  const int fd = real<int(const char*, int, ...)>("open")(
      setting("INTERPOSE_ARCHIVE"), O_WRONLY | O_APPEND);
  if (fd < 0 || write(fd, more, sizeof more - 1) != sizeof more - 1) {
    std::abort();
  }
  close(fd);
}

void log_line(const char* path) {
  const char* log = setting("INTERPOSE_OPEN_LOG");
  if (log == nullptr) return;
  const int fd = real<int(const char*, int, ...)>("open")(
      log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = std::string(path) + "\n";
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

// A name that is a link is left out: an open that does not follow it fails,
// and one that does (/proc/self/fd/N) is judged by what it opened.
void log_open(const char* path, int flags, int opened) {
  if ((flags & (O_WRONLY | O_RDWR)) == 0) return;
  struct stat info;
  static auto look = real<int(const char*, struct stat*)>("lstat");
  if ((flags & O_EXCL) == 0 && look(path, &info) == 0 &&
      !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    log_line(path);
  } else if (opened >= 0 && fstat(opened, &info) == 0 &&
             !S_ISREG(info.st_mode)) {
    log_line(path);
  }
}

// Another program swaps a FIFO in at the name the tool has just looked at.
void swap_if_looked_at(const char* path) {
  const char* name = setting("INTERPOSE_SWAP_NAME");
  if (done || !action_is("swap-after-look") || name == nullptr ||
      std::strcmp(path, name) != 0) {
    return;
  }
  done = true;
  const std::string moved = std::string(name) + ".moved";
  if (rename(name, moved.c_str()) != 0 ||
      rename(setting("INTERPOSE_SWAP_WITH"), name) != 0) {
    std::abort();
  }
}

// Makes the open through the next `name` in line, and logs it.
int logged_open(const char* name, const char* path, int flags, mode_t mode) {
  const int fd = real<int(const char*, int, ...)>(name)(path, flags, mode);
  log_open(path, flags, fd);
  if ((flags & O_PATH) != 0) swap_if_looked_at(path);
  return fd;
}

mode_t mode_of(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int))
                                : 0;
}

}  // namespace

extern "C" {

ssize_t writev(int fd, const iovec* parts, int count) {
  static auto next = real<ssize_t(int, const iovec*, int)>("writev");
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].iov_len;
  if (done || total < 256 * 1024 || !action_is("cut-during-write")) {
    return next(fd, parts, count);
  }
  done = true;
  const off_t size = archive_size();
  resize_archive(std::atol(setting("INTERPOSE_CUT_TO")));
  const ssize_t put = next(fd, parts, count);
  resize_archive(size);
  return put;
}

ssize_t read(int fd, void* buffer, std::size_t size) {
  static auto next = real<ssize_t(int, void*, std::size_t)>("read");
  const bool grow = action_is("grow-on-read");
  const bool grow_and_cut = action_is("grow-and-cut-on-read");
  if (done || (!grow && !grow_and_cut) || !is_archive(fd)) {
    return next(fd, buffer, size);
  }
  done = true;
  const off_t old_size = archive_size();
  grow_archive();
  const ssize_t got = next(fd, buffer, size);
  if (grow_and_cut) resize_archive(old_size);
  return got;
}

// The fortified build reads through this instead.
ssize_t __read_chk(int fd, void* buffer, std::size_t size, std::size_t room) {
  if (size > room) std::abort();
  return read(fd, buffer, size);
}

int ftruncate(int fd, off_t size) {
  static auto next = real<int(int, off_t)>("ftruncate");
  if (setting("INTERPOSE_FAIL_TRUNCATE") == nullptr) return next(fd, size);
  errno = EIO;
  return -1;
}

int ftruncate64(int fd, off64_t size) {
  static auto next = real<int(int, off64_t)>("ftruncate64");
  if (setting("INTERPOSE_FAIL_TRUNCATE") == nullptr) return next(fd, size);
  errno = EIO;
  return -1;
}

int lstat(const char* path, struct stat* info) {
  static auto next = real<int(const char*, struct stat*)>("lstat");
  const int result = next(path, info);
  swap_if_looked_at(path);
  return result;
}

int lstat64(const char* path, struct stat64* info) {
  static auto next = real<int(const char*, struct stat64*)>("lstat64");
  const int result = next(path, info);
  swap_if_looked_at(path);
  return result;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return logged_open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  return logged_open("open64", path, flags, mode);
}

}  // extern "C"
