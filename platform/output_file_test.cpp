#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temporary_file.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// The archive may stand in SFX under another name: a hard link, or the same
// file through another mount (bindfs, NFS, SMB), which shows it with
// another device number but the same inode, size and time.
TEST(may_be_the_archive, the_same_file_or_its_twin_through_another_mount) {
  const platform::file_identity archive{true, 8, 1234, 50, 1700000000123456789};
  const auto with = [&](std::uint64_t volume, std::uint64_t index,
                        std::uint64_t size, std::int64_t modified) {
    return platform::file_identity{true, volume, index, size, modified};
  };
  const struct {
    const char* what;
    platform::file_identity file;
    bool archive;
  } rows[] = {
      {"the archive itself, or a hard link to it", archive, true},
      {"the same file, changed since", with(8, 1234, 60, 1), true},
      {"through another mount", with(41, 1234, 50, 1700000000123456789), true},
      {"another mount, another size", with(41, 1234, 51, 1700000000123456789),
       false},
      {"another mount, changed a nanosecond apart",
       with(41, 1234, 50, 1700000000123456788), false},
      {"another file on the same disk", with(8, 1235, 50, 1700000000123456789),
       false},
      {"another inode on another mount", with(41, 99, 50, 1700000000123456789),
       false},
      {"nothing known of the file", {}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::may_be_the_archive(row.file, archive), row.archive)
        << row.what;
  }
  EXPECT_FALSE(platform::may_be_the_archive(archive, {}))
      << "nothing known of the archive";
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

#if !defined(_WIN32)
// The archive cut after the scan of a window and before the write from it:
// the write fails inside the kernel where the pages are gone, and copies
// zeros where the cut falls inside a page, also once the file has been
// grown back to its old size. Either way the output keeps only the
// archive's own bytes, and the failure is the archive's: the output's close
// fails and the archive reports a read error, never its end.
TEST(output_file, takes_back_what_a_cut_archive_lent) {
  const std::string bytes = random_bytes(2 * mib, 5);
  const struct {
    const char* what;
    std::size_t new_size;  // the archive's, after the scan; npos: not cut
    std::size_t span;      // written from the window in one call
    bool grown_back;       // to its old size, before the write
  } rows[] = {
      {"not cut: the control", std::string::npos, mib, false},
      {"cut to a page edge, a span written straight through", mib / 2, mib,
       false},
      {"cut inside a page, a span written straight through", mib / 2 + 1000,
       mib, false},
      {"cut to nothing, a span written straight through", 0, mib, false},
      {"cut inside a page, small spans gathered first", 5000, 4000, false},
      {"cut inside a page and grown back, a span written straight through",
       mib - 1000, mib, true},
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
      if (row.grown_back) {
        ASSERT_EQ(truncate(file.path(), static_cast<off_t>(bytes.size())), 0);
      }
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

#endif

}  // namespace
