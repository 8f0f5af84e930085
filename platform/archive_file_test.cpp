#include "platform/archive_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "carve/file_counter.h"
#include "carve/scanner.h"
#include "platform/output_file.h"
#include "tests/support/temporary_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The reader's own sizes, so that the edges below follow them.
constexpr std::size_t window = platform::archive_file::window_size;
constexpr std::size_t block = platform::archive_file::read_block_size;

// Everything the archive lends until it ends or fails, and how it ended.
struct lent {
  std::string bytes;
  std::ptrdiff_t last = 0;
};

lent read_to_end(platform::archive_file& archive) {
  lent out;
  for (;;) {
    const unsigned char* data = nullptr;
    out.last = archive.next(data);
    if (out.last <= 0) return out;
    out.bytes.append(reinterpret_cast<const char*>(data),
                     static_cast<std::size_t>(out.last));
  }
}

// Window and buffer edges: empty, shorter than a page, one window exactly,
// one byte past it, several windows and a ragged end.
TEST(archive_file, lends_every_byte_once_in_order) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, window, window + 1,
        3 * window + 17}) {
    const std::string bytes = random_bytes(size, size);
    temporary_file file(bytes);
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    const lent got = read_to_end(archive);
    EXPECT_EQ(got.last, 0) << "size " << size;
    EXPECT_TRUE(got.bytes == bytes) << "size " << size;
  }
}

// Block edges where the archive is read instead of mapped: a file with a
// hole on Linux, whose blocks do not cover its size, and every file on
// Windows. One byte short of a block, a block exactly, one byte past it,
// several blocks and a ragged end; no lend is longer than a block.
TEST(archive_file, reads_every_byte_once_across_block_edges) {
  for (const std::size_t size : {block - 1, block, block + 1, 3 * block + 17}) {
    std::string bytes = random_bytes(size, size + 1);
    temporary_file file(bytes);
#if !defined(_WIN32)
    const std::size_t hole = 2 * block;
    ASSERT_EQ(truncate(file.path(), static_cast<off_t>(size + hole)), 0);
    bytes.append(hole, '\0');
#endif
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    std::string got;
    std::size_t lends = 0;
    for (;;) {
      const unsigned char* data = nullptr;
      const std::ptrdiff_t part = archive.next(data);
      ASSERT_GE(part, 0) << "size " << size;
      if (part == 0) break;
      ASSERT_LE(static_cast<std::size_t>(part), block) << "size " << size;
      got.append(reinterpret_cast<const char*>(data),
                 static_cast<std::size_t>(part));
      ++lends;
    }
    EXPECT_TRUE(got == bytes) << "size " << size;
    EXPECT_EQ(lends, (bytes.size() + block - 1) / block) << "size " << size;
  }
}

TEST(archive_file, refuses_what_is_not_a_regular_file) {
  platform::archive_file archive;
  EXPECT_FALSE(archive.open("no-such-archive.res"));
  EXPECT_FALSE(archive.open("."));
}

#if !defined(_WIN32)
// Another program may change the archive while it is carved; the run must
// end cleanly, never on a signal. Between windows the archive is looked at
// afresh, and any change since it was opened is a read error, not the
// archive's end: bytes it lent may have been lost, and a file that grows or
// is written to is not whole yet (a copy still in progress, say).
TEST(archive_file, any_change_between_windows_is_a_read_error) {
  const std::string bytes = random_bytes(3 * window, 3);
  const struct {
    const char* what;
    std::ptrdiff_t new_size;  // -1: the same size, its first byte rewritten
    std::ptrdiff_t last;
    // Its modification time put back as it was, as where the kernel has not
    // moved it yet: the size alone must tell.
    bool time_kept;
  } rows[] = {
      {"not changed: the control", 3 * window, 0, false},
      {"cut inside the second window", window + window / 2, -1, false},
      {"cut to the first window's end", window, -1, false},
      {"cut before the first window's end", window / 2, -1, false},
      {"cut inside a page of the first window", window / 2 + 1000, -1, false},
      {"cut to nothing", 0, -1, false},
      {"grown by a few bytes", 3 * window + 5, -1, false},
      {"written to in place, its size the same", -1, -1, false},
      {"cut ahead of the carve, its time kept", 2 * window + 4096, -1, true},
      {"cut below the carve, its time kept", window / 2, -1, true},
  };
  for (const auto& row : rows) {
    temporary_file file(bytes);
    struct stat opened;
    ASSERT_EQ(stat(file.path(), &opened), 0);
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    const unsigned char* data = nullptr;
    ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(window))
        << row.what;
    if (row.new_size < 0) {
      std::fstream(file.path(), std::ios::binary | std::ios::in | std::ios::out)
          .write("x", 1);
    } else if (static_cast<std::size_t>(row.new_size) > bytes.size()) {
      std::ofstream(file.path(), std::ios::binary | std::ios::app)
          .write("grown",
                 row.new_size - static_cast<std::ptrdiff_t>(bytes.size()));
    } else if (static_cast<std::size_t>(row.new_size) < bytes.size()) {
      ASSERT_EQ(truncate(file.path(), static_cast<off_t>(row.new_size)), 0);
    }
    if (row.time_kept) {
      const timespec times[2] = {opened.st_atim, opened.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, file.path(), times, 0), 0) << row.what;
    }
    const lent rest = read_to_end(archive);
    EXPECT_EQ(rest.last, row.last) << row.what;
    EXPECT_EQ(window + rest.bytes.size(), row.last == 0 ? bytes.size() : window)
        << row.what;
    EXPECT_TRUE(rest.bytes == bytes.substr(window, rest.bytes.size()))
        << row.what;
    EXPECT_EQ(archive.next(data), row.last) << row.what << ": afterwards";
  }
}

// Cut short under a window that is being scanned: the lost pages read as
// zeros instead of raising SIGBUS, and the archive then reports a read
// error, so that the run fails rather than finishing on bytes that were not
// the file's.
TEST(archive_file, cut_under_a_window_is_a_read_error_not_a_signal) {
  temporary_file file(random_bytes(3 * window, 4));
  platform::archive_file archive;
  ASSERT_TRUE(archive.open(file.path()));
  const unsigned char* data = nullptr;
  ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(window));
  ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(window));
  ASSERT_EQ(truncate(file.path(), static_cast<off_t>(window + 4096)), 0);
  unsigned long zeros = 0;
  for (std::size_t i = 8192; i < window; ++i) zeros += data[i] == 0;
  EXPECT_EQ(zeros, window - 8192);
  EXPECT_EQ(archive.next(data), -1);
  EXPECT_EQ(archive.next(data), -1) << "a failed archive must stay failed";
}

// Files the system cannot map, such as those under /proc whose size reads as
// zero, are read instead.
TEST(archive_file, reads_what_cannot_be_mapped) {
  platform::archive_file archive;
  ASSERT_TRUE(archive.open("/proc/self/status"));
  const lent got = read_to_end(archive);
  EXPECT_EQ(got.last, 0);
  EXPECT_NE(got.bytes.find("VmRSS"), std::string::npos);
}
#endif

#if !defined(_WIN32)
// Hands out what the archive lends, and cuts the archive's file short right
// after its first window has been scanned, before it is written: the cut a
// copy or the game makes while the carve runs.
class cut_after_first_window final : public byte_source {
 public:
  cut_after_first_window(platform::archive_file& archive, const char* path,
                         std::size_t new_size, std::size_t old_size,
                         bool grown_back)
      : archive_(archive),
        path_(path),
        new_size_(new_size),
        old_size_(old_size),
        grown_back_(grown_back) {}

  std::ptrdiff_t next(const unsigned char*& data) override {
    const std::ptrdiff_t got = archive_.next(data);
    if (reads_++ == 0 && got > 0 && new_size_ != std::string::npos) {
      // The scan touches every page first, as the carver's does.
      volatile unsigned char touched = 0;
      for (std::ptrdiff_t i = 0; i < got; i += 4096) touched = data[i];
      (void)touched;
      EXPECT_EQ(truncate(path_, static_cast<off_t>(new_size_)), 0);
      if (grown_back_) {
        EXPECT_EQ(truncate(path_, static_cast<off_t>(old_size_)), 0);
      }
    }
    return got;
  }
  bool lent_bytes_intact() override { return archive_.lent_bytes_intact(); }

 private:
  platform::archive_file& archive_;
  const char* path_;
  std::size_t new_size_;
  std::size_t old_size_;
  bool grown_back_;
  int reads_ = 0;
};

// The archive cut after the scan of a window and before the write from it:
// the write fails inside the kernel where the pages are gone, and copies
// zeros where the cut falls inside a page, also once the file has been
// grown back to its old size. Either way the sound keeps only the
// archive's own bytes, and the carve ends on a read failure.
TEST(carve_archive, keeps_only_what_a_cut_archive_still_held) {
  std::string bytes = random_bytes(2 * window, 5);
  bytes.replace(0, 4, "RIFF");
  // A signature every 4000 bytes in the first 10,000: small sounds,
  // gathered in the buffer before they are written.
  std::string small = bytes;
  for (std::size_t at = 4000; at < 10000; at += 4000) {
    small.replace(at, 4, "RIFF");
  }
  const struct {
    const char* what;
    const std::string& archive;
    std::size_t new_size;  // the archive's, after the scan; npos: not cut
    bool grown_back;       // to its old size, before the write
  } rows[] = {
      {"not cut: the control", bytes, std::string::npos, false},
      {"cut to a page edge, a span written straight through", bytes, window / 2,
       false},
      {"cut inside a page, a span written straight through", bytes,
       window / 2 + 1000, false},
      {"cut to nothing, a span written straight through", bytes, 0, false},
      {"cut inside a page, small sounds gathered first", small, 5000, false},
      {"cut inside a page and grown back, a span written straight through",
       bytes, window - 1000, true},
  };
  for (const auto& row : rows) {
    temporary_file file(row.archive);
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    platform::output_file output(archive.identity());
    cut_after_first_window source(archive, file.path(), row.new_size,
                                  row.archive.size(), row.grown_back);
    const std::string folder = std::string(file.path()) + ".sfx";
    std::filesystem::create_directory(folder);
    const std::string sound = folder + "/" + file_counter().make_output_name();
    // The carver names its files in the current folder.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    file_counter counter;
    const carve_status status = carve_archive(source, output, counter);
    std::filesystem::current_path(here);
    const bool cut = row.new_size != std::string::npos;
    EXPECT_EQ(status, cut ? carve_status::read_failed : carve_status::done)
        << row.what;
    // Cut to nothing, the scan finds no signature, and no file is opened.
    const bool opened = !cut || row.new_size > 0;
    EXPECT_EQ(output.close(), !(cut && opened)) << row.what;
    EXPECT_TRUE(archive.failed() == cut) << row.what;
    std::ifstream in(sound, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>()};
    if (cut) {
      EXPECT_TRUE(written == row.archive.substr(0, written.size()))
          << row.what << ": holds bytes that were not the archive's";
      EXPECT_LE(written.size(), row.new_size) << row.what;
    } else {
      EXPECT_TRUE(written == row.archive) << row.what;
    }
    std::filesystem::remove_all(folder);
  }
}

#endif

}  // namespace
