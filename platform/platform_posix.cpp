#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// The entries of the current directory, other than `name` itself, whose
// names equal it ignoring ASCII case, in byte order: directory order is
// arbitrary, and byte order keeps the choice the same on every run.
std::vector<std::string> others_ignoring_case(const char* name) {
  std::vector<std::string> found;
  DIR* dir = opendir(".");
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir)) {
    if (equal_ignoring_ascii_case(entry->d_name, name) &&
        std::strcmp(entry->d_name, name) != 0) {
      found.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// How an open of the archive under one name went.
enum class open_result { opened, passed_over, failed };

// Opens `name` if it is a regular file. A name that is missing or is not a
// regular file is passed over, so that another letter case may be tried;
// told from the open's own result, never from a stale errno.
open_result open_regular(const char* name, int& fd) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
  // file is turned away below anyway.
  fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? open_result::passed_over
                                               : open_result::failed;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fd = -1;
    return open_result::passed_over;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    fd = -1;
    return open_result::failed;
  }
  return open_result::opened;
}

// The mapped window, for the bus-error handler: a file cut short under a
// mapping raises SIGBUS on the first touch of a page past its new end.
std::atomic<std::uintptr_t> window_start{0};
std::atomic<std::size_t> window_length{0};
std::atomic<bool> window_cut{false};
std::size_t page_size = 0;
// The address range that windows are mapped into, one after another.
std::uintptr_t region_start = 0;
std::size_t region_length = 0;

// Puts zero pages where the lost part of the window was, so the touch that
// faulted, and any after it, reads zeros instead of killing the tool; the
// unmap then reports the window as cut. A bus error anywhere else is not
// ours: the default action is put back and the fault repeats.
void on_bus_error(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t start = window_start.load();
  const std::size_t length = window_length.load();
  if (address >= start && address < start + length) {
    const std::uintptr_t page = address - (address - start) % page_size;
    if (mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      window_cut.store(true);
      return;
    }
  }
  signal(SIGBUS, SIG_DFL);
}

bool catch_bus_errors() {
  static const bool caught = [] {
    const long size = sysconf(_SC_PAGESIZE);
    if (size <= 0) return false;
    page_size = static_cast<std::size_t>(size);
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  return caught;
}

file_identity identity_of(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino)};
}

// "UTF-8", "utf8", "UTF8@euro": the codeset part of a locale name.
bool names_utf8(const char* codeset) {
  std::string name;
  for (; *codeset != '\0' && *codeset != '@'; ++codeset) {
    if (*codeset != '-') name += ascii_lower(*codeset);
  }
  return name == "utf8";
}

bool locale_expects_utf8() {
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

}  // namespace

namespace native {

native_handle open_for_reading(const char* name) {
  int fd = -1;
  if (open_regular(name, fd) == open_result::passed_over) {
    for (const std::string& other : others_ignoring_case(name)) {
      if (open_regular(other.c_str(), fd) != open_result::passed_over) break;
    }
  }
  if (fd < 0) return no_handle;
  // Only a hint for read-ahead; the read works the same without it.
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

std::size_t map_window(native_handle file, std::uint64_t offset,
                       std::size_t size, const unsigned char*& data) {
  struct stat info;
  if (!catch_bus_errors() || fstat(static_cast<int>(file), &info) != 0 ||
      info.st_size <= 0 || offset >= static_cast<std::uint64_t>(info.st_size)) {
    return 0;
  }
  const std::uint64_t left = static_cast<std::uint64_t>(info.st_size) - offset;
  if (left < size) size = static_cast<std::size_t>(left);
  // Mappings start on a page; the window may not, after a short one.
  const std::size_t lead = static_cast<std::size_t>(offset % page_size);
  if (offset - lead >
      static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return 0;
  }
  // Each window replaces the one before in place: one call instead of an
  // unmap and a map. Pages are mapped as the scan reaches them, which
  // measured faster than MAP_POPULATE.
  const std::size_t length = lead + size;
  void* place = nullptr;
  if (length <= region_length) {
    place = reinterpret_cast<void*>(region_start);
  } else {
    unmap_window();
  }
  window_length.store(0);
  void* start = mmap(place, length, PROT_READ,
                     MAP_PRIVATE | (place != nullptr ? MAP_FIXED : 0),
                     static_cast<int>(file), static_cast<off_t>(offset - lead));
  if (start == MAP_FAILED) {
    // A failed MAP_FIXED may have taken the old window with it.
    if (place != nullptr) (void)munmap(place, region_length);
    region_start = 0;
    region_length = 0;
    return 0;
  }
  if (place == nullptr) {
    region_start = reinterpret_cast<std::uintptr_t>(start);
    region_length = length;
  }
  window_cut.store(false);
  window_start.store(reinterpret_cast<std::uintptr_t>(start));
  window_length.store(length);
  data = static_cast<const unsigned char*>(start) + lead;
  return size;
}

bool window_intact() { return !window_cut.load(); }

void unmap_window() {
  window_length.store(0);
  window_start.store(0);
  window_cut.store(false);
  if (region_length != 0) {
    // The file's bytes are only read: unmapping cannot lose any of them.
    (void)munmap(reinterpret_cast<void*>(region_start), region_length);
  }
  region_start = 0;
  region_length = 0;
}

bool seek(native_handle file, std::uint64_t offset) {
  return offset <=
             static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) >=
             0;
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

file_identity identify(native_handle file) {
  struct stat info;
  if (file == no_handle || fstat(static_cast<int>(file), &info) != 0) return {};
  return identity_of(info);
}

std::int64_t file_size(native_handle file) {
  struct stat info;
  if (file == no_handle || fstat(static_cast<int>(file), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

native_handle create_for_writing(const char* name, const file_identity& keep) {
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

output_facts read_output_facts() {
  output_facts facts;
  facts.terminal = isatty(STDOUT_FILENO) == 1;
  facts.terminal_utf8 = facts.terminal && locale_expects_utf8();
  return facts;
}

// There is no Windows console here; the text goes out as bytes.
void write_console(const std::u16string&) {}

// A terminal stays open after the program in it ends: nothing to wait for.
console_facts read_console_facts() { return {}; }

void wait_for_enter() {}

}  // namespace native

bool make_directory(const char* name) { return ::mkdir(name, 0777) == 0; }

bool change_directory(const char* name) { return ::chdir(name) == 0; }

}  // namespace platform
