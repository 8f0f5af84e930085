#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/random_bits.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

constexpr std::size_t mib = 1024 * 1024;

std::string random_bytes(std::size_t size, std::uint64_t seed) {
  random_bits random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random.next());
  return bytes;
}

// A file of its own in the temporary directory, removed when this goes.
class temporary_file {
 public:
  explicit temporary_file(const std::string& bytes) {
    const char* root = std::getenv("TMPDIR");
    path_ = std::string(root != nullptr && *root != '\0' ? root : "/tmp") +
            "/quorvandelish-archive-" + std::to_string(++count_) + ".res";
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~temporary_file() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  static inline int count_ = 0;
  std::string path_;
};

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
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, mib, mib + 1,
        3 * mib + 17}) {
    const std::string bytes = random_bytes(size, size);
    temporary_file file(bytes);
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    const lent got = read_to_end(archive);
    EXPECT_EQ(got.last, 0) << "size " << size;
    EXPECT_TRUE(got.bytes == bytes) << "size " << size;
  }
}

// The window of a console made for the tool alone closes when it ends, so
// only then does it wait for Enter; everywhere else the run ends as it is.
TEST(console_closes_with_process, only_for_a_visible_console_of_its_own) {
  const struct {
    const char* what;
    platform::console_facts facts;
    bool closes;
  } rows[] = {
      {"double-clicked in Explorer", {true, true, 1, true}, true},
      {"run from cmd.exe or PowerShell", {true, true, 2, true}, false},
      {"output to a file or a pipe", {true, false, 1, true}, false},
      {"input from a file or a pipe", {false, true, 1, true}, false},
      {"started with no window, or under Wine from a terminal",
       {true, true, 1, false},
       false},
      {"the process list could not be read", {true, true, 0, true}, false},
      {"no console at all, as on Linux", {}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::console_closes_with_process(row.facts), row.closes)
        << row.what;
  }
}

// A Windows console gets every character through its Unicode call, so that
// neither its code page nor the C runtime can garble the frame; a file or a
// pipe always gets the bytes as written.
TEST(console_form, follows_what_standard_output_is) {
  using platform::console_form;
  const struct {
    const char* what;
    platform::output_facts facts;
    console_form form;
  } rows[] = {
      {"a Windows console, any code page", {true, false, false},
       console_form::unicode},
      {"Wine's console on a Linux terminal", {true, true, true},
       console_form::unicode},
      {"a file or a pipe, on Windows or Linux", {}, console_form::bytes},
      {"a Linux terminal in UTF-8", {false, true, true},
       console_form::utf8_frame},
      {"a Linux terminal in another encoding", {false, true, false},
       console_form::bytes},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::choose_console_form(row.facts), row.form) << row.what;
  }
}

TEST(console_text_as_utf16, draws_the_frame_and_ends_lines_as_a_console_does) {
  EXPECT_EQ(platform::console_text_as_utf16(
                "\xDA\xC4\xBF\n\xB3 v.1.0 \xB3\n\xC3\xB4\xC0\xD9"),
            u"\u250C\u2500\u2510\r\n\u2502 v.1.0 \u2502\r\n"
            u"\u251C\u2524\u2514\u2518");
  EXPECT_EQ(platform::console_text_as_utf16("Done!\n\nPress Enter."),
            u"Done!\r\n\r\nPress Enter.");
  EXPECT_EQ(platform::console_text_as_utf16("\xE9"), u"\uFFFD");
  EXPECT_EQ(platform::console_text_as_utf16(""), u"");
}

// Windows marks links, junctions and mount points as name surrogates; the
// other reparse points are files kept another way, replaced as any file.
TEST(reparse_tag_leads_elsewhere, only_for_name_surrogates) {
  const struct {
    const char* what;
    std::uint32_t tag;
    bool elsewhere;
  } rows[] = {
      {"symbolic link", 0xA000000C, true},
      {"junction or mount point", 0xA0000003, true},
      {"OneDrive placeholder (cloud)", 0x9000001A, false},
      {"cloud, another provider's variant", 0x9000F01A, false},
      {"deduplicated file", 0x80000013, false},
      {"system-compressed file (WOF)", 0x80000017, false},
      {"no tag at all", 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::reparse_tag_leads_elsewhere(row.tag), row.elsewhere)
        << row.what;
  }
}

TEST(archive_file, refuses_what_is_not_a_regular_file) {
  platform::archive_file archive;
  EXPECT_FALSE(archive.open("no-such-archive.res"));
  EXPECT_FALSE(archive.open("."));
}

#if !defined(_WIN32)
// Another program may change the archive while it is carved; the run must
// end cleanly, never on a signal. Between windows, the archive is checked
// afresh: a shorter file ends sooner and a longer one is read on.
TEST(archive_file, follows_a_file_changed_between_windows) {
  const std::string bytes = random_bytes(3 * mib, 3);
  // A file cut below what it has already lent has lost bytes that were
  // handed out as its own: that is a read error, not the archive's end.
  const struct {
    const char* what;
    std::size_t new_size;
    std::size_t expected;
    std::ptrdiff_t last;
  } rows[] = {
      {"cut inside the second window", mib + mib / 2, mib + mib / 2, 0},
      {"cut to the first window's end", mib, mib, 0},
      {"cut before the first window's end", mib / 2, mib, -1},
      {"cut inside a page of the first window", mib / 2 + 1000, mib, -1},
      {"cut to nothing", 0, mib, -1},
      {"grown by a few bytes", 3 * mib + 5, 3 * mib + 5, 0},
  };
  for (const auto& row : rows) {
    temporary_file file(bytes);
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    const unsigned char* data = nullptr;
    ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(mib)) << row.what;
    if (row.new_size > bytes.size()) {
      std::ofstream(file.path(), std::ios::binary | std::ios::app)
          .write("grown",
                 static_cast<std::streamsize>(row.new_size - bytes.size()));
    } else {
      ASSERT_EQ(truncate(file.path(), static_cast<off_t>(row.new_size)), 0);
    }
    const lent rest = read_to_end(archive);
    EXPECT_EQ(rest.last, row.last) << row.what;
    EXPECT_EQ(mib + rest.bytes.size(), row.expected) << row.what;
    EXPECT_TRUE(rest.bytes == (bytes + "grown").substr(mib, rest.bytes.size()))
        << row.what;
  }
}

// Cut short under a window that is being scanned: the lost pages read as
// zeros instead of raising SIGBUS, and the archive then reports a read
// error, so that the run fails rather than finishing on bytes that were not
// the file's.
TEST(archive_file, cut_under_a_window_is_a_read_error_not_a_signal) {
  temporary_file file(random_bytes(3 * mib, 4));
  platform::archive_file archive;
  ASSERT_TRUE(archive.open(file.path()));
  const unsigned char* data = nullptr;
  ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(mib));
  ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(mib));
  ASSERT_EQ(truncate(file.path(), static_cast<off_t>(mib + 4096)), 0);
  unsigned long zeros = 0;
  for (std::size_t i = 8192; i < mib; ++i) zeros += data[i] == 0;
  EXPECT_EQ(zeros, mib - 8192);
  EXPECT_EQ(archive.next(data), -1);
  EXPECT_EQ(archive.next(data), -1) << "a failed archive must stay failed";
}

// The archive cut after the scan of a window and before the write from it:
// the write fails inside the kernel where the pages are gone, and copies
// zeros where the cut falls inside a page. Either way the output keeps only
// the archive's own bytes, and the failure is the archive's: the output's
// close fails and the archive reports a read error, never its end.
TEST(output_file, takes_back_what_a_cut_archive_lent) {
  const std::string bytes = random_bytes(2 * mib, 5);
  const struct {
    const char* what;
    std::size_t new_size;  // the archive's, after the scan; npos: not cut
    std::size_t span;      // written from the window in one call
  } rows[] = {
      {"not cut: the control", std::string::npos, mib},
      {"cut to a page edge, a span written straight through", mib / 2, mib},
      {"cut inside a page, a span written straight through", mib / 2 + 1000,
       mib},
      {"cut to nothing, a span written straight through", 0, mib},
      {"cut inside a page, small spans gathered first", 5000, 4000},
  };
  for (const auto& row : rows) {
    temporary_file file(bytes);
    temporary_file sound("");
    platform::archive_file archive;
    ASSERT_TRUE(archive.open(file.path()));
    platform::output_file output(archive);
    ASSERT_TRUE(output.create(sound.path())) << row.what;
    const unsigned char* data = nullptr;
    ASSERT_EQ(archive.next(data), static_cast<std::ptrdiff_t>(mib));
    // The scan touches every page first, as the carver's does.
    volatile unsigned char touched = 0;
    for (std::size_t i = 0; i < mib; i += 4096) touched = data[i];
    (void)touched;
    if (row.new_size != std::string::npos) {
      ASSERT_EQ(truncate(file.path(), static_cast<off_t>(row.new_size)), 0);
    }
    for (std::size_t at = 0; at < mib; at += row.span) {
      output.write(data + at, std::min(row.span, mib - at));
    }
    const bool cut = row.new_size != std::string::npos;
    EXPECT_EQ(output.close(), !cut) << row.what;
    EXPECT_EQ(archive.failed(), cut) << row.what;
    const unsigned char* rest = nullptr;
    EXPECT_EQ(archive.next(rest) < 0, cut) << row.what;
    std::ifstream in(sound.path(), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>()};
    if (cut) {
      EXPECT_TRUE(written == bytes.substr(0, written.size()))
          << row.what << ": holds bytes that were not the archive's";
      EXPECT_LE(written.size(), row.new_size) << row.what;
    } else {
      EXPECT_TRUE(written == bytes.substr(0, mib)) << row.what;
    }
  }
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

}  // namespace
