// Reading the archive on Linux: the case-blind lookup, the mapped
// windows and the bus-error handler that keeps a page the mapping cannot
// bring in from killing us.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/archive_native.h"
#include "platform/ascii.h"
#include "platform/linux_files.h"
#include "platform/posix_files.h"

namespace platform {

namespace {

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

// Where /proc is not mounted: O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer (such a file is turned away below), but also fails
// at once on a file under a lease instead of waiting for its holder.
bool open_by_name(const char* name, int& fd) {
  fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

// Opens `name` if it is a regular file that may be read; false for any
// other, so that the next candidate is tried. The file is looked at
// through a path descriptor, which opens nothing, and only a regular file
// is then opened for reading, so a FIFO never blocks the run while a file
// that a file server holds under a lease is waited for, as any reader
// waits (the kernel bounds the wait by its lease-break time).
bool open_regular(const char* name, int& fd) {
  fd = -1;
  const int looked_at = ::open(name, O_PATH | O_CLOEXEC);
  if (looked_at < 0) return false;
  struct stat info;
  if (fstat(looked_at, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(looked_at);
    return false;
  }
  fd = linux_only::reopen(looked_at, O_RDONLY);
  const int error = errno;
  ::close(looked_at);
  if (fd >= 0) return true;
  return error == ENOENT && open_by_name(name, fd);
}

std::string upper_case(const char* name) {
  std::string upper(name);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

// Where the archive cannot be mapped it is read into this block. Its fixed
// size lets the fortified read check every call against it.
unsigned char block[archive_file::read_block_size];

// The mapped window, for the bus-error handler: a page that the file
// system cannot bring in raises SIGBUS on its first touch.
std::atomic<std::uintptr_t> window_start{0};
std::atomic<std::size_t> window_length{0};
std::atomic<int> window_file{-1};
std::atomic<std::uint64_t> window_file_offset{0};  // of window_start
std::atomic<bool> window_lost{false};
std::size_t page_size = 0;
// The address range that windows are mapped into, one after another.
std::uintptr_t region_start = 0;
std::size_t region_length = 0;

// Puts a page of our own where the faulting one was and reads the file's
// bytes into it, so the touch that faulted reads what the file holds. A
// page the file system could not bring in (an I/O error, a hole of a full
// tmpfs) is thus only read another way; a page the file no longer holds
// (cut short) or that cannot be read either is left zero, and the window
// is reported lost. A bus error anywhere else is not ours: the default
// action is put back and the fault repeats.
//
// Why this may run in a signal handler: the C library's mmap and pread are
// thin wrappers of their system calls that take no lock and touch none of
// its state, so they cannot deadlock on, or tear, anything the scan it
// interrupts was doing; the handler reads only lock-free atomics and
// page_size (set before it is installed), allocates nothing, and gives
// errno back as it found it.
void on_bus_error(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t start = window_start.load();
  const std::size_t length = window_length.load();
  if (address >= start && address < start + length) {
    const std::uintptr_t page = address - (address - start) % page_size;
    void* own =
        mmap(reinterpret_cast<void*>(page), page_size, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (own != MAP_FAILED) {
      const std::size_t wanted = std::min(page_size, start + length - page);
      auto* into = static_cast<unsigned char*>(own);
      std::uint64_t from = window_file_offset.load() + (page - start);
      std::size_t got = 0;
      while (got < wanted) {
        const ssize_t part = pread(window_file.load(), into + got, wanted - got,
                                   static_cast<off_t>(from));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
        from += static_cast<std::uint64_t>(part);
      }
      if (got < wanted) window_lost.store(true);
      errno = saved_errno;
      return;
    }
  }
  signal(SIGBUS, SIG_DFL);
  errno = saved_errno;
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

}  // namespace

namespace native {

const bool maps_windows = true;

// The exact name first, then its upper-case form, the name the games ship
// and the first of all its letter cases in byte order: both are opened by
// name, so a folder that may be searched but not listed still finds them.
// Only then is the folder listed for the other cases.
native_handle open_for_reading(const char* name) {
  int fd = -1;
  const std::string upper = upper_case(name);
  bool opened = open_regular(name, fd) ||
                (upper != name && open_regular(upper.c_str(), fd));
  if (!opened) {
    for (const std::string& other : others_ignoring_case(name)) {
      if (other != upper && open_regular(other.c_str(), fd)) {
        opened = true;
        break;
      }
    }
  }
  if (!opened) return no_handle;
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
  // A file with holes is read, never mapped: touching a hole of a tmpfs
  // file through a mapping gives it a page of memory there (and faults
  // where the tmpfs is full), while a read of a hole allocates nothing.
  if (static_cast<std::uint64_t>(info.st_blocks) * 512 <
      static_cast<std::uint64_t>(info.st_size)) {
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
  window_lost.store(false);
  window_file.store(static_cast<int>(file));
  window_file_offset.store(offset - lead);
  window_start.store(reinterpret_cast<std::uintptr_t>(start));
  window_length.store(length);
  data = static_cast<const unsigned char*>(start) + lead;
  return size;
}

bool window_intact() { return !window_lost.load(); }

void unmap_window() {
  window_length.store(0);
  window_start.store(0);
  window_lost.store(false);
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

std::ptrdiff_t read(native_handle file, std::size_t size,
                    const unsigned char*& data) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(file), block, size);
    if (got >= 0) {
      data = block;
      return got;
    }
    if (errno != EINTR) return -1;
  }
}

// The same fstat as the file's identity: on POSIX both cost one call.
bool file_stamp(native_handle file, std::uint64_t& size,
                std::int64_t& modified) {
  const file_identity now = identify(file);
  size = now.size;
  modified = now.modified;
  return now.known;
}

}  // namespace native

}  // namespace platform
