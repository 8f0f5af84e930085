// What a run writes: every sound, byte for byte and numbered in order, on
// archives of every size and shape, and how a full disk or a read error
// ends the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "carve/file_counter.h"
#include "tests/e2e/cases.h"

namespace {

TEST_F(run, empty_archive_makes_an_empty_sfx) {
  scratch_directory game;
  write_file(game / "sfx.res", "");
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(list_directory(game.path()), (names{"SFX/", "sfx.res"}));
  EXPECT_EQ(list_directory(game / "SFX"), names{});
}

TEST_F(run, carves_sounds_exactly_and_ignores_arguments) {
  const std::string archive =
      with_nuls("junk\r\n\x1a\0RIFFabc\n\r\x1aRIFFdef\r\n");
  for (const names& args : {names{}, names{"--help", "other.res", "/?"}}) {
    scratch_directory game;
    write_file(game / "sfx.res", archive);
    run_options options;
    options.args = args;
    const run_result run = run_tool(game.path(), options);
    EXPECT_TRUE(printed(run, "completed"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFabc\n\r\x1aRIFF");
    EXPECT_EQ(read_file(game / "SFX/sound002.wav"), "RIFFdef\r\n");
    EXPECT_EQ(list_directory(game.path()), (names{"SFX/", "sfx.res"}));
  }
}

// The sample archive that `make demo` carves: every sound comes out whole,
// a WAV whose own length fits inside its file.
TEST_F(run, carves_the_sample_archive_into_whole_wavs) {
  scratch_directory game;
  make_sample(game / "sfx.res", "3M", "5");
  const std::string archive = read_file(game / "sfx.res");
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  expect_carved(game, archive);
  const names sounds = list_directory(game / "SFX");
  EXPECT_GE(sounds.size(), 10u);
  for (const std::string& name : sounds) {
    const std::string wav = read_file(game / ("SFX/" + name));
    ASSERT_GE(wav.size(), 44u) << name;
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ") << name;
    std::uint32_t riff_size = 0;
    std::memcpy(&riff_size, wav.data() + 4, 4);
    EXPECT_LE(riff_size + 8u, wav.size()) << name;
  }
}

// Names widen past sound999.wav, and only one output file is open at a time:
// a limit of 16 descriptors leaves room for the archive and the console.
struct descriptor_row {
  const char* what;
  long limit;
};
class carves_3000_sounds : public run_with<descriptor_row> {};
const descriptor_row descriptor_rows[] = {
    {"no limit", -1},
    {"16 descriptors", 16},
};

TEST_P(carves_3000_sounds, one_file_at_a_time) {
  const auto& row = GetParam();
  if (setup.windows() && row.limit >= 0) {
    GTEST_SKIP() << "Wine needs more than 16 descriptors for itself";
  }
  std::string archive = "archive header";
  for (int i = 1; i <= 3000; ++i) {
    archive += "RIFF" + std::to_string(i) + (i % 7 == 0 ? "\x1a" : "\r\n");
  }
  scratch_directory game;
  write_file(game / "sfx.res", archive);
  run_options options;
  options.open_files_limit = row.limit;
  const run_result run = run_tool(game.path(), options);
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  expect_carved(game, archive);
  EXPECT_EQ(read_file(game / "SFX/sound3000.wav"), "RIFF3000\r\n");
}
INSTANTIATE_TEST_SUITE_P(run, carves_3000_sounds,
                         testing::ValuesIn(descriptor_rows),
                         case_name<descriptor_row>);

TEST_F(run, second_run_replaces_files_of_the_same_name) {
  scratch_directory game;
  write_file(game / "sfx.res", "RIFFnew");
  ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
  write_file(game / "SFX/sound001.wav", "an older and much longer sound");
  write_file(game / "SFX/sound002.wav", "left from another archive");
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFnew");
  EXPECT_EQ(read_file(game / "SFX/sound002.wav"), "left from another archive");
}

// A file-size limit makes writes fail as a full disk does.
TEST_F(run, full_disk_is_reported_mid_run_and_on_the_last_file) {
  if (setup.windows()) {
    GTEST_SKIP() << "Windows has no file-size limit, and Wine does not start "
                    "under one";
  }
  const std::string big(5000, 'x');
  const struct {
    const char* what;
    std::string archive;
    names left;
    std::string first;  // sound001.wav: whole, or what reached the disk
  } rows[] = {
      {"on the last file",
       "RIFFsmall"
       "RIFF" +
           big,
       {"sound001.wav", "sound002.wav"},
       "RIFFsmallRIFF"},
      {"mid-run",
       "RIFF" + big + "RIFFsmall",
       {"sound001.wav"},
       ("RIFF" + big).substr(0, 1000)},
      {"mid-run, in a span written straight through",
       "RIFF" + std::string(100000, 'y') + "RIFFsmall",
       {"sound001.wav"},
       "RIFF" + std::string(996, 'y')},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    write_file(game / "sfx.res", row.archive);
    run_options options;
    options.file_size_limit = 1000;
    const run_result run = run_tool(game.path(), options);
    EXPECT_TRUE(printed(run, "destination")) << row.what;
    EXPECT_EQ(run.status, 1) << row.what;
    EXPECT_EQ(list_directory(game.path()), (names{"SFX/", "sfx.res"}));
    EXPECT_EQ(list_directory(game / "SFX"), row.left) << row.what;
    EXPECT_EQ(read_file(game / "SFX/sound001.wav"), row.first) << row.what;
  }
}

TEST_F(run, read_error_is_not_the_end_of_the_archive) {
  if (setup.windows()) GTEST_SKIP() << "Windows has no /proc/self/mem";
  scratch_directory game;
  // A regular file to stat, whose first read fails.
  ASSERT_EQ(symlink("/proc/self/mem", (game / "sfx.res").c_str()), 0);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "unreadable"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(list_directory(game.path()), (names{"SFX/", "sfx.res"}));
  EXPECT_EQ(list_directory(game / "SFX"), names{});
}

// Offsets past 4 GiB must not wrap, on the 32-bit build too. The archive is
// sparse: four gigabytes of holes read back as zeros, then the sounds.
TEST_F(run, carves_sounds_past_4_gib) {
  scratch_directory game;
  const std::string sounds = with_nuls("RIFFfirst\0\r\nRIFFsecond\x1a");
  const off_t start = (off_t{1} << 32) + 3;
  const int fd = open((game / "sfx.res").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, sounds.data(), sounds.size(), start),
            static_cast<ssize_t>(sounds.size()));
  ASSERT_EQ(close(fd), 0);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(list_directory(game / "SFX"),
            (names{"sound001.wav", "sound002.wav"}));
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"),
            with_nuls("RIFFfirst\0\r\nRIFF"));
  EXPECT_EQ(read_file(game / "SFX/sound002.wav"), "RIFFsecond\x1a");
}

// A tmpfs of `size` bytes mounted on `path`, unmounted when this goes.
class tmpfs_mount {
 public:
  tmpfs_mount(const std::string& path, const char* size) : path_(path) {
    mounted_ =
        geteuid() == 0 &&
        std::system(("mount -t tmpfs -o size=" + std::string(size) +
                     " quorvandelish-test " + shell_word(path) + " 2>/dev/null")
                        .c_str()) == 0;
  }
  ~tmpfs_mount() {
    if (mounted_) (void)!std::system(("umount " + shell_word(path_)).c_str());
  }
  tmpfs_mount(const tmpfs_mount&) = delete;
  tmpfs_mount& operator=(const tmpfs_mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The 512-byte blocks a file takes up on its file system.
long long blocks_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_blocks)
                                        : -1;
}

// Fills the file system that holds `path` until no byte more fits.
void fill_up(const std::string& path) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(close(fd), 0);
}

// An archive with holes, as `cp --sparse=always` or a downloader that skips
// runs of zeros leaves it, on a tmpfs: reading it must allocate nothing,
// even where the tmpfs is full, and it is carved exactly. A hole that
// blocks reserved past the end hide still makes a mapped page fault; that
// fault is the file system's, not a cut.
struct sparse_row {
  const char* what;
  bool full;
  bool reserve_past_end;
};
class sparse_archive_on_tmpfs : public run_with<sparse_row> {};
const sparse_row sparse_rows[] = {
    {"with room", false, false},
    {"on a full tmpfs", true, false},
    {"on a full tmpfs, its hole hidden by blocks reserved past the end", true,
     true},
};

TEST_P(sparse_archive_on_tmpfs, is_carved_and_keeps_its_space) {
  const auto& row = GetParam();
  if (setup.windows()) GTEST_SKIP() << "tmpfs holes are the Linux build's";
  const std::string front = with_nuls("hdrRIFFfirst\0\r\n\x1a") +
                            std::string(5000, 'a') + "RIFFsecond";
  const std::string back = with_nuls("RIFFafter-the-hole\0\x1a");
  const off_t hole_end = 3 << 20;
  std::string archive = front;
  archive.resize(static_cast<std::size_t>(hole_end), '\0');
  archive += back;
  scratch_directory game;
  scratch_directory sounds;
  tmpfs_mount tmpfs(game.path(), "8m");
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "needs root, to mount a tmpfs";
  }
  const std::string name = game / "sfx.res";
  const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, front.data(), front.size(), 0),
            static_cast<ssize_t>(front.size()));
  ASSERT_EQ(pwrite(fd, back.data(), back.size(), hole_end),
            static_cast<ssize_t>(back.size()));
  if (row.reserve_past_end) {
    ASSERT_EQ(fallocate(fd, FALLOC_FL_KEEP_SIZE, hole_end + 4096, 4 << 20), 0);
  }
  ASSERT_EQ(close(fd), 0);
  if (row.full) fill_up(game / "filler");
  // The sounds go elsewhere, so that a full tmpfs holds only the archive.
  ASSERT_EQ(symlink(sounds.path().c_str(), (game / "SFX").c_str()), 0);
  const long long blocks = blocks_of(name);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed")) << row.what;
  EXPECT_EQ(run.status, 0) << row.what;
  EXPECT_EQ(blocks_of(name), blocks) << row.what << ": the carve took space";
  expect_carved(game, archive);
}
INSTANTIATE_TEST_SUITE_P(run, sparse_archive_on_tmpfs,
                         testing::ValuesIn(sparse_rows), case_name<sparse_row>);

}  // namespace
