#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/native.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Locale-free on purpose: file and codeset names are compared as bytes.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  return *a == *b;
}

// The first entry of the current directory, in byte order, whose name
// equals `name` ignoring ASCII case; empty if there is none. Directory
// order is arbitrary, so byte order keeps the choice the same on every run.
std::string find_ignoring_case(const char* name) {
  std::string best;
  DIR* dir = opendir(".");
  if (dir == nullptr) return best;
  while (const dirent* entry = readdir(dir)) {
    if (equal_ignoring_ascii_case(entry->d_name, name) &&
        (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0)) {
      best = entry->d_name;
    }
  }
  closedir(dir);
  return best;
}

int open_regular(const char* name) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
  // file is turned away below anyway.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when `file` is the file open on `other`, by whatever name: a hard
// link, a second mount or a path through a linked directory.
bool is_open(const struct stat& file, native_handle other) {
  struct stat open_one;
  return other != no_handle && fstat(static_cast<int>(other), &open_one) == 0 &&
         file.st_dev == open_one.st_dev && file.st_ino == open_one.st_ino;
}

// "UTF-8", "utf8", "UTF8@euro": the codeset part of a locale name.
bool names_utf8(const char* codeset) {
  std::string name;
  for (; *codeset != '\0' && *codeset != '@'; ++codeset) {
    if (*codeset != '-') name += ascii_lower(*codeset);
  }
  return name == "utf8";
}

}  // namespace

namespace native {

native_handle open_for_reading(const char* name) {
  int fd = open_regular(name);
  if (fd < 0 && errno == ENOENT) {
    const std::string other = find_ignoring_case(name);
    if (!other.empty()) fd = open_regular(other.c_str());
  }
  if (fd < 0) return no_handle;
  // Only a hint for read-ahead; the read works the same without it.
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

std::ptrdiff_t read(native_handle file, unsigned char* buffer,
                    std::size_t capacity) {
  if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(file), buffer, capacity);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

native_handle create_for_writing(const char* name, native_handle keep) {
  // Not emptied on open: what stands at the name is checked first. A link
  // is refused by O_NOFOLLOW, and O_NONBLOCK keeps a FIFO from waiting for a
  // reader until it is turned away below.
  const int fd = ::open(name,
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                            O_CLOEXEC | O_NOCTTY,
                        0666);
  if (fd < 0) return no_handle;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  const bool usable =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !is_open(info, keep) &&
      flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 &&
      (info.st_size == 0 || ftruncate(fd, 0) == 0);
  if (!usable) {
    ::close(fd);
    return no_handle;
  }
  return fd;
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

bool close(native_handle file) {
  // Not retried on EINTR: on Linux the descriptor is already gone then.
  return ::close(static_cast<int>(file)) == 0;
}

}  // namespace native

bool make_directory(const char* name) { return ::mkdir(name, 0777) == 0; }

bool change_directory(const char* name) { return ::chdir(name) == 0; }

bool console_expects_utf8() {
  if (isatty(STDOUT_FILENO) != 1) return false;
  // Reads the user's locale without making it the process's own.
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user != static_cast<locale_t>(0)) {
    const char* codeset = nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset != nullptr && names_utf8(codeset);
    freelocale(user);
    return utf8;
  }
  // The locale the user asked for is not installed (common in containers);
  // its name still says what the terminal expects.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') {
      const char* codeset = std::strchr(name, '.');
      return codeset != nullptr && names_utf8(codeset + 1);
    }
  }
  return false;
}

}  // namespace platform
