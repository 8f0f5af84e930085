// Finding the archive: the names it answers to, in any letter case, and
// what counts as no archive at all.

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

TEST_F(run, without_an_archive_creates_nothing) {
  scratch_directory game;
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "missing"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(list_directory(game.path()), names{});
}

// Only a regular file is an archive; a FIFO at the name never blocks the
// run waiting for a writer.
struct not_a_file_row {
  const char* what;
  mode_t type;
};
class archive_that_is_not_a_regular_file : public run_with<not_a_file_row> {};
const not_a_file_row not_a_file_rows[] = {
    {"a directory", S_IFDIR},
    {"a FIFO", S_IFIFO},
};

TEST_P(archive_that_is_not_a_regular_file, counts_as_missing) {
  const auto& row = GetParam();
  if (setup.windows() && row.type == S_IFIFO) {
    GTEST_SKIP() << "Windows has no FIFO at a name";
  }
  scratch_directory game;
  const std::string name = game / "sfx.res";
  ASSERT_EQ(row.type == S_IFDIR ? mkdir(name.c_str(), 0755)
                                : mkfifo(name.c_str(), 0644),
            0);
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "missing"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(list_directory(game.path()),
            names{row.type == S_IFDIR ? "sfx.res/" : "sfx.res"});
}
INSTANTIATE_TEST_SUITE_P(run, archive_that_is_not_a_regular_file,
                         testing::ValuesIn(not_a_file_rows),
                         case_name<not_a_file_row>);

struct letter_case_row {
  const char* what;
  names present;
  const char* opened;
};
class finds_the_archive : public run_with<letter_case_row> {};
const letter_case_row letter_case_rows[] = {
    {"upper case alone", {"SFX.RES"}, "SFX.RES"},
    {"mixed case alone", {"Sfx.Res"}, "Sfx.Res"},
    {"the exact name first", {"sfx.res", "SFX.RES"}, "sfx.res"},
    {"else the first in byte order", {"sfx.reS", "Sfx.res"}, "Sfx.res"},
    // The exact name is not a file: the search goes on.
    {"past a folder of the exact name", {"sfx.res/", "SFX.RES"}, "SFX.RES"},
    {"past folders of every other name",
     {"SFX.RES/", "sfx.reS/", "sfx.res/", "sfX.res"},
     "sfX.res"},
};

TEST_P(finds_the_archive, in_any_letter_case) {
  const auto& row = GetParam();
  if (setup.windows() && row.present.size() > 1) {
    GTEST_SKIP() << "a case-blind file system holds only one of the names";
  }
  scratch_directory game;
  for (const std::string& name : row.present) {
    if (name.back() == '/') {
      ASSERT_EQ(mkdir((game / name).c_str(), 0755), 0);
    } else {
      write_file(game / name, "RIFF" + name);
    }
  }
  const run_result run = run_tool(game.path(), {});
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(game / "SFX/sound001.wav"),
            std::string("RIFF") + row.opened);
}
INSTANTIATE_TEST_SUITE_P(run, finds_the_archive,
                         testing::ValuesIn(letter_case_rows),
                         case_name<letter_case_row>);

// A file server (Samba, NFS) holds its clients' files under a lease. The
// tool waits, as any reader does, until the holder gives the file back, and
// carves it; the kernel bounds the wait by its lease-break time.
TEST_F(run, archive_under_a_lease_is_waited_for) {
  if (setup.windows()) GTEST_SKIP() << "leases are the Linux kernel's";
  scratch_directory game;
  const std::string archive = "hdrRIFFleasedRIFFsounds";
  write_file(game / "sfx.res", archive);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Takes a write lease, says so, and gives the file back a second after
    // the lease is broken; exits 3 if it never is.
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    sigprocmask(SIG_BLOCK, &io, nullptr);
    const int fd = open((game / "sfx.res").c_str(), O_RDWR);
    const bool leased = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    (void)!write(ready[1], leased ? "y" : "n", 1);
    if (!leased) _exit(2);
    const timespec limit{30, 0};
    if (sigtimedwait(&io, nullptr, &limit) != SIGIO) _exit(3);
    sleep(1);
    fcntl(fd, F_SETLEASE, F_UNLCK);
    _exit(0);
  }
  close(ready[1]);
  char leased = 'n';
  ASSERT_EQ(read(ready[0], &leased, 1), 1);
  close(ready[0]);
  const run_result run =
      leased == 'y' ? run_tool(game.path(), {}) : run_result{};
  int status = 0;
  kill(holder, SIGIO);  // where the tool never broke the lease
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  if (leased != 'y') GTEST_SKIP() << "this file system takes no lease";
  EXPECT_TRUE(printed(run, "completed"));
  EXPECT_EQ(run.status, 0);
  expect_carved(game, archive);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the tool never asked for the file";
}

// A game folder that may be searched but not listed: the name the games
// ship, SFX.RES, is still found by name; other letter cases need a folder
// that may be listed.
// A name the user may not read is passed over as one that is missing or is
// not a file: the next letter case is tried.
TEST_F(run, archive_that_cannot_be_read_passes_to_the_next_name) {
  std::string why;
  if (setup.windows()) {
    GTEST_SKIP() << "a case-blind file system holds only one of the names";
  }
  if (!can_run_as_ordinary_user(why)) GTEST_SKIP() << why;
  const struct {
    const char* what;
    names unreadable;
    names readable;
    const char* opened;  // null: none is
  } rows[] = {
      {"the exact name unreadable", {"sfx.res"}, {"SFX.RES"}, "SFX.RES"},
      {"the upper case unreadable too",
       {"sfx.res", "SFX.RES"},
       {"Sfx.res"},
       "Sfx.res"},
      {"every name unreadable", {"sfx.res", "SFX.RES"}, {}, nullptr},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    ASSERT_EQ(chmod(game.path().c_str(), 0777), 0);
    for (const names* list : {&row.unreadable, &row.readable}) {
      for (const std::string& name : *list) {
        write_file(game / name, "RIFF" + name);
        ASSERT_EQ(
            chmod((game / name).c_str(), list == &row.readable ? 0644 : 0), 0);
      }
    }
    const run_result run = run_copy_as_ordinary_user(game, {});
    EXPECT_TRUE(printed(run, row.opened != nullptr ? "completed" : "missing"))
        << row.what;
    EXPECT_EQ(run.status, row.opened != nullptr ? 0 : 1) << row.what;
    if (row.opened != nullptr) {
      EXPECT_EQ(read_file(game / "SFX/sound001.wav"),
                std::string("RIFF") + row.opened)
          << row.what;
    } else {
      EXPECT_NE(access((game / "SFX").c_str(), F_OK), 0)
          << row.what << ": SFX was made";
    }
  }
}

TEST_F(run, archive_in_a_folder_that_cannot_be_listed) {
  std::string why;
  if (setup.windows()) {
    GTEST_SKIP() << "Wine's prefix belongs to the user who made it";
  }
  if (!can_run_as_ordinary_user(why)) GTEST_SKIP() << why;
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder away";
  const struct {
    const char* name;
    bool found;
  } rows[] = {
      {"sfx.res", true},
      {"SFX.RES", true},
      {"Sfx.Res", false},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    write_file(game / row.name, std::string("RIFF") + row.name);
    ASSERT_EQ(chmod((game / row.name).c_str(), 0644), 0);
    user_ids nobody;
    ASSERT_TRUE(ordinary_user(nobody, why)) << why;
    ASSERT_EQ(chown(game.path().c_str(), nobody.uid, nobody.gid), 0);
    ASSERT_EQ(chmod(game.path().c_str(), 0311), 0);
    const run_result run = run_copy_as_ordinary_user(game, {});
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);
    EXPECT_TRUE(printed(run, row.found ? "completed" : "missing")) << row.name;
    EXPECT_EQ(run.status, row.found ? 0 : 1) << row.name;
    if (row.found) {
      EXPECT_EQ(read_file(game / "SFX/sound001.wav"),
                std::string("RIFF") + row.name);
    } else {
      EXPECT_EQ(list_directory(game.path()),
                (names{row.name, "quorvandelish"}));
    }
  }
}

}  // namespace
