#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/output_native.h"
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

std::string contents_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A take-back cuts the file to what was last kept, wherever those bytes
// are: already written, still in the buffer, or behind a span that went
// straight through; and the file's close then fails.
TEST(output_file, takes_back_all_since_the_last_keep_and_nothing_before) {
  const std::string bytes = random_bytes(300 * 1024, 7);
  const auto data = reinterpret_cast<const unsigned char*>(bytes.data());
  const struct {
    const char* what;
    std::size_t kept;     // written in pieces of `piece`, then kept
    std::size_t dropped;  // written after, then taken back
    std::size_t piece;
  } rows[] = {
      {"nothing kept, all still buffered", 0, 3000, 1000},
      {"kept and dropped both in the buffer", 2000, 3000, 1000},
      {"kept bytes written, dropped ones buffered", 100 * 1024, 3000, 1000},
      {"kept bytes buffered, a span written straight through after", 5000,
       200 * 1024, 200 * 1024},
      {"kept and dropped spans both written straight through", 100 * 1024,
       200 * 1024, 100 * 1024},
      {"nothing dropped", 70 * 1024, 0, 7 * 1024},
  };
  for (const auto& row : rows) {
    temporary_file sound("old contents, to be emptied");
    platform::output_file output({});
    ASSERT_TRUE(output.create(sound.path())) << row.what;
    const auto write_up_to = [&](std::size_t from, std::size_t to) {
      for (std::size_t at = from; at < to; at += row.piece) {
        output.write(data + at, std::min(row.piece, to - at));
      }
    };
    write_up_to(0, row.kept);
    output.keep();
    write_up_to(row.kept, row.kept + row.dropped);
    output.take_back();
    output.write(data, 10);  // nothing more reaches a file taken back
    EXPECT_FALSE(output.close()) << row.what;
    EXPECT_TRUE(contents_of(sound.path()) == bytes.substr(0, row.kept))
        << row.what << ": holds " << contents_of(sound.path()).size()
        << " bytes";
  }
}

}  // namespace
