// The destination's safety: the run writes only new files of its own in
// SFX, never through a link, into the game folder or into the archive.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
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

TEST_F(run, output_file_that_cannot_be_created_stops_the_run) {
  scratch_directory game;
  write_file(game / "sfx.res", "RIFFaRIFFbRIFFc");
  ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((game / "SFX/sound002.wav").c_str(), 0755), 0);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "destination"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(list_directory(game.path()), (names{"SFX/", "sfx.res"}));
  EXPECT_EQ(list_directory(game / "SFX"),
            (names{"sound001.wav", "sound002.wav/"}));
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFaRIFF");
}

TEST_F(run, never_carves_into_the_game_directory) {
  scratch_directory game;
  write_file(game / "sfx.res", "RIFFabc");
  write_file(game / "SFX", "a file in the way");
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "no-sfx-folder"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(list_directory(game.path()), (names{"SFX", "sfx.res"}));
  EXPECT_EQ(read_file(game / "SFX"), "a file in the way");
}

// A name in SFX that already leads elsewhere is never written through: the
// run stops there as if the file could not be created, and the link, what it
// points to and the archive stay as they were.
enum class link_kind { symlink_out, symlink_to_archive, hard_link_to_archive };
struct link_row {
  const char* what;
  link_kind link;
  std::string archive;
  const char* name;
  names carved;  // sound001.wav onwards, in order, before the refused one
};
class never_writes_through : public run_with<link_row> {};
const std::string small_linked = "junkRIFFaaaaRIFFbbbbRIFFcccc";
const std::string big_a(1536 * 1024, 'a');
const std::string big_b(1536 * 1024, 'b');
const link_row link_rows[] = {
    {"symbolic link out of SFX",
     link_kind::symlink_out,
     small_linked,
     "sound002.wav",
     {"RIFFaaaaRIFF"}},
    {"symbolic link to the archive",
     link_kind::symlink_to_archive,
     small_linked,
     "sound003.wav",
     {"RIFFaaaaRIFF", "RIFFbbbbRIFF"}},
    {"hard link to the archive",
     link_kind::hard_link_to_archive,
     small_linked,
     "sound003.wav",
     {"RIFFaaaaRIFF", "RIFFbbbbRIFF"}},
    {"hard link to an archive larger than a read",
     link_kind::hard_link_to_archive,
     "junkRIFF" + big_a + "RIFF" + big_b + "RIFFcccc",
     "sound002.wav",
     {"RIFF" + big_a + "RIFF"}},
};

// Junctions, cloud placeholders and deduplicated files are not reached
// here: Wine cannot make them, and the unit tests check which reparse tags
// are refused.
TEST_P(never_writes_through, a_link_or_into_the_archive) {
  const auto& row = GetParam();
  if (setup.windows() && row.link != link_kind::hard_link_to_archive) {
    GTEST_SKIP() << "Wine shows a Unix symbolic link to Windows programs as "
                    "the file it points to";
  }
  scratch_directory game;
  write_file(game / "sfx.res", row.archive);
  write_file(game / "outside.txt", "precious");
  ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
  const std::string link = game / ("SFX/" + std::string(row.name));
  const char* target =
      row.link == link_kind::symlink_out ? "../outside.txt" : "../sfx.res";
  if (row.link == link_kind::hard_link_to_archive) {
    ASSERT_EQ(::link((game / "sfx.res").c_str(), link.c_str()), 0);
  } else {
    ASSERT_EQ(symlink(target, link.c_str()), 0);
  }
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "destination")) << row.what;
  EXPECT_EQ(run.status, 1) << row.what;
  EXPECT_EQ(read_file(game / "sfx.res"), row.archive) << row.what;
  EXPECT_EQ(read_file(game / "outside.txt"), "precious") << row.what;
  EXPECT_EQ(list_directory(game.path()),
            (names{"SFX/", "outside.txt", "sfx.res"}));
  names expected_names{row.name};
  file_counter counter;
  for (const std::string& bytes : row.carved) {
    const std::string name = counter.make_output_name();
    counter.advance_counter();
    expected_names.push_back(name);
    EXPECT_EQ(read_file(game / ("SFX/" + name)), bytes)
        << row.what << ": " << name;
  }
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(list_directory(game / "SFX"), expected_names) << row.what;
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0) << row.what;
  if (row.link == link_kind::hard_link_to_archive) {
    EXPECT_EQ(info.st_nlink, 2u) << row.what;
  } else {
    char points_to[PATH_MAX] = {};
    ASSERT_TRUE(S_ISLNK(info.st_mode)) << row.what;
    ASSERT_GT(readlink(link.c_str(), points_to, sizeof points_to - 1), 0);
    EXPECT_STREQ(points_to, target) << row.what;
  }
}
INSTANTIATE_TEST_SUITE_P(run, never_writes_through,
                         testing::ValuesIn(link_rows), case_name<link_row>);

// A sound's name in SFX that is also a name elsewhere, a hard link planted
// there or a backup snapshot made with `cp -al`, is never written through:
// the name in SFX gets a new file, and the other names keep what they held.
TEST_F(run, replaces_a_file_with_other_names_without_touching_them) {
  const struct {
    const char* what;
    std::string outside;  // the other name, relative to the game directory
    std::string first_run_archive;  // empty: no first run; outside.txt exists
  } rows[] = {
      {"hard link out of SFX", "outside.txt", ""},
      {"hard links into a snapshot, on a second run", "snapshot/sound002.wav",
       "RIFFoldaRIFFoldb"},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
    std::string kept;
    if (row.first_run_archive.empty()) {
      kept = "precious";
      write_file(game / row.outside, kept);
    } else {
      write_file(game / "sfx.res", row.first_run_archive);
      const run_result first = run_tool(game.path(), {});
      ASSERT_EQ(first.status, 0) << row.what << ", printed:\n" << first.output;
      kept = read_file(game / "SFX/sound002.wav");
      ASSERT_EQ(mkdir((game / "snapshot").c_str(), 0755), 0);
      for (const char* name : {"sound001.wav", "sound002.wav"}) {
        ASSERT_EQ(::link((game / "SFX/" + name).c_str(),
                         (game / "snapshot/" + name).c_str()),
                  0);
      }
    }
    if (row.first_run_archive.empty()) {
      ASSERT_EQ(::link((game / row.outside).c_str(),
                       (game / "SFX/sound002.wav").c_str()),
                0);
    }
    const std::string archive = "junkRIFFaaaaRIFFbbbbRIFFcccc";
    write_file(game / "sfx.res", archive);
    const run_result run = run_tool(game.path(), {});
    EXPECT_TRUE(printed(run, "completed")) << row.what;
    EXPECT_EQ(run.status, 0) << row.what;
    expect_carved(game, archive);
    EXPECT_EQ(read_file(game / row.outside), kept) << row.what;
    struct stat info;
    ASSERT_EQ(stat((game / "SFX/sound002.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u) << row.what;
    ASSERT_EQ(stat((game / row.outside).c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u) << row.what;
  }
}

// SFX itself may lead elsewhere: the user chose where the sounds go.
TEST_F(run, sfx_may_be_a_link_to_a_directory) {
  scratch_directory game;
  scratch_directory elsewhere;
  write_file(game / "sfx.res", "RIFFaRIFFb");
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (game / "SFX").c_str()), 0);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(list_directory(elsewhere.path()),
            (names{"sound001.wav", "sound002.wav"}));
  EXPECT_EQ(read_file(elsewhere / "sound002.wav"), "RIFFb");
}

// Another mount of the directory that holds the archive (a FUSE view, NFS,
// SMB) shows the same file with another device number: the archive must
// still be told from a sound file, and never emptied.
TEST_F(run, archive_seen_through_another_mount_is_never_written) {
  std::string why;
  if (setup.windows()) {
    why = "Wine shows a Unix symbolic link as the file it points to";
  } else if (std::system("command -v bindfs >/dev/null 2>&1") != 0) {
    why = "bindfs is not installed (tools/needs.sh tests lists it)";
  } else if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why = "/dev/fuse cannot be opened here";
  }
  if (!why.empty()) GTEST_SKIP() << why;
  scratch_directory top;
  const std::string archive =
      "hdrRIFFone-sound-bytesRIFFtwo-sound-bytesRIFFthree";
  for (const char* dir : {"real", "view", "game"}) {
    ASSERT_EQ(mkdir((top / dir).c_str(), 0755), 0);
  }
  write_file(top / "real/sound001.wav", archive);
  const std::string mount =
      "bindfs " + shell_word(top / "real") + " " + shell_word(top / "view");
  if (std::system(mount.c_str()) != 0) {
    GTEST_SKIP() << "bindfs could not mount here: " << mount;
  }
  struct unmount_at_end {
    std::string view;
    ~unmount_at_end() {
      (void)!std::system(("fusermount3 -u " + shell_word(view) +
                          " 2>/dev/null || fusermount -u " + shell_word(view) +
                          " 2>/dev/null || umount " + shell_word(view))
                             .c_str());
    }
  } unmount{top / "view"};
  struct stat real_info, view_info;
  ASSERT_EQ(stat((top / "real/sound001.wav").c_str(), &real_info), 0);
  ASSERT_EQ(stat((top / "view/sound001.wav").c_str(), &view_info), 0);
  EXPECT_NE(real_info.st_dev, view_info.st_dev) << "not another mount";
  ASSERT_EQ(symlink("../real/sound001.wav", (top / "game/sfx.res").c_str()), 0);
  ASSERT_EQ(symlink("../view", (top / "game/SFX").c_str()), 0);
  const run_result run = run_tool(top / "game", {});
  EXPECT_TRUE(printed(run, "destination"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(top / "real/sound001.wav"), archive);
  EXPECT_EQ(list_directory(top / "real"), names{"sound001.wav"});
}

// What stands at a sound's name is looked at before it is opened for
// writing: a FIFO or a device there is refused without being opened (an
// open can do something of its own), and the run stops as for a file that
// cannot be created.
struct special_file_row {
  const char* what;
  mode_t type;
};
class what_is_not_a_file_at_a_name : public run_with<special_file_row> {};
const special_file_row special_file_rows[] = {
    {"a FIFO", S_IFIFO},
    {"a device node like /dev/null", S_IFCHR},
};

TEST_P(what_is_not_a_file_at_a_name, is_never_opened_for_writing) {
  const auto& row = GetParam();
  if (setup.windows()) {
    GTEST_SKIP() << "FIFOs and device nodes are made on Linux only";
  }
  if (setup.interposer.empty()) {
    GTEST_SKIP() << "the opens are logged through LD_PRELOAD, which only the "
                    "dynamically linked Linux build loads";
  }
  scratch_directory game;
  write_file(game / "sfx.res", "RIFFaRIFFbRIFFc");
  ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
  const std::string name = game / "SFX/sound002.wav";
  if (mknod(name.c_str(), row.type | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << row.what
                 << " cannot be made here: " << std::strerror(errno);
  }
  run_options options;
  options.env = {"LD_PRELOAD=" + setup.interposer,
                 "INTERPOSE_OPEN_LOG=" + game / "opens.log",
                 "ASAN_OPTIONS=verify_asan_link_order=0"};
  const run_result run = run_tool(game.path(), options);
  EXPECT_TRUE(printed(run, "destination")) << row.what;
  EXPECT_EQ(run.status, 1) << row.what;
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFaRIFF") << row.what;
  struct stat info;
  ASSERT_EQ(lstat(name.c_str(), &info), 0) << row.what;
  EXPECT_EQ(info.st_mode & S_IFMT, row.type) << row.what;
  struct stat log;
  EXPECT_NE(stat((game / "opens.log").c_str(), &log), 0)
      << row.what
      << " was opened for writing: " << read_file(game / "opens.log");
}
INSTANTIATE_TEST_SUITE_P(run, what_is_not_a_file_at_a_name,
                         testing::ValuesIn(special_file_rows),
                         case_name<special_file_row>);

// As an ordinary user, a read-only sound file with a second name elsewhere
// (a backup made with `cp -al`) gets a new file under its name in SFX, as
// any file with other names does, while the backup keeps what it held. A
// read-only file with one name is refused and stays as it was.
TEST_F(run, read_only_sound_files_as_an_ordinary_user) {
  std::string why;
  if (setup.windows()) {
    GTEST_SKIP() << "Wine's prefix belongs to the user who made it";
  }
  if (!can_run_as_ordinary_user(why)) GTEST_SKIP() << why;
  const struct {
    const char* what;
    bool backup;
    bool completes;
  } rows[] = {
      {"read-only, with a second name in a backup", true, true},
      {"read-only, with one name", false, false},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    // The ordinary user may write the game directory and SFX, and runs a
    // copy of the tool that it may read wherever the build is.
    ASSERT_EQ(mkdir((game / "SFX").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((game / "backup").c_str(), 0777), 0);
    for (const char* path : {"", "/SFX", "/backup"}) {
      ASSERT_EQ(chmod((game.path() + path).c_str(), 0777), 0);
    }
    write_file(game / "sfx.res", "RIFFnewaRIFFnewb");
    ASSERT_EQ(chmod((game / "sfx.res").c_str(), 0644), 0);
    write_file(game / "SFX/sound002.wav", "RIFFold");
    ASSERT_EQ(chmod((game / "SFX/sound002.wav").c_str(), 0444), 0);
    if (row.backup) {
      ASSERT_EQ(::link((game / "SFX/sound002.wav").c_str(),
                       (game / "backup/sound002.wav").c_str()),
                0);
    }
    const run_result run = run_copy_as_ordinary_user(game, {});
    EXPECT_TRUE(printed(run, row.completes ? "completed" : "destination"))
        << row.what;
    EXPECT_EQ(run.status, row.completes ? 0 : 1) << row.what;
    EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFnewaRIFF") << row.what;
    EXPECT_EQ(read_file(game / "SFX/sound002.wav"),
              row.completes ? "RIFFnewb" : "RIFFold")
        << row.what;
    if (row.backup) {
      EXPECT_EQ(read_file(game / "backup/sound002.wav"), "RIFFold") << row.what;
    }
  }
}

// Another program swaps a FIFO in at a sound's name between the tool's look
// at it and its open, with a reader waiting on the FIFO, so that an open
// for writing would succeed. The FIFO is never opened for writing; the run
// stops there as for a file that cannot be created, and the file that was
// looked at keeps what it held.
TEST_F(run, name_swapped_after_the_look_is_never_opened_for_writing) {
  if (setup.windows() || setup.interposer.empty()) {
    GTEST_SKIP() << "the swap is played through LD_PRELOAD, which only "
                    "the dynamically linked Linux build loads";
  }
  scratch_directory game;
  write_file(game / "sfx.res", "RIFFaRIFFbRIFFc");
  ASSERT_EQ(mkdir((game / "SFX").c_str(), 0755), 0);
  write_file(game / "SFX/sound002.wav", "RIFFold");
  const std::string fifo = game / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  run_options options;
  options.env = {"LD_PRELOAD=" + setup.interposer,
                 "INTERPOSE_ACTION=swap-after-look",
                 "INTERPOSE_SWAP_NAME=sound002.wav",
                 "INTERPOSE_SWAP_WITH=" + fifo,
                 "INTERPOSE_OPEN_LOG=" + game / "opens.log",
                 "ASAN_OPTIONS=verify_asan_link_order=0"};
  const run_result run = run_tool(game.path(), options);
  char got[16];
  const ssize_t through_fifo = read(reader, got, sizeof got);
  close(reader);
  EXPECT_TRUE(printed(run, "destination"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"), "RIFFaRIFF");
  EXPECT_EQ(read_file(game / "SFX/sound002.wav.moved"), "RIFFold");
  struct stat info;
  ASSERT_EQ(lstat((game / "SFX/sound002.wav").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the swap did not happen";
  EXPECT_LE(through_fifo, 0) << "bytes were written into the FIFO";
  struct stat log;
  EXPECT_NE(stat((game / "opens.log").c_str(), &log), 0)
      << "opened for writing: " << read_file(game / "opens.log");
}

}  // namespace
