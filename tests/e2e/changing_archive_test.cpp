// An archive that changes while it is carved: the run says so and keeps
// only what it read as it was.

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

// Another program cuts the archive short while it is carved, at several
// points of the run: below what was carved, to a page edge and to the middle
// of a page, and ahead of it. The archive's time moves with the cut, or is
// put back at once, as when the kernel moves it only once it has dropped
// the cut pages, tens of milliseconds later on a large archive: the size
// alone must tell. A run the cut came before the end of ends with the read
// message, every sound it wrote a prefix of what the archive held; one that
// finished before the cut holds every sound whole. Never the destination
// message, a signal, or "Done!" over fewer sounds than the archive held.
TEST_F(run, archive_cut_short_while_carved_is_a_read_failure) {
  scratch_directory source;
  make_sample(source / "sfx.res", "48M", "9");
  const std::string archive = read_file(source / "sfx.res");
  int runs = 0;
  int read_failures = 0;
  for (const long new_size : {1L << 20, (1L << 20) + 1000, 40L << 20}) {
    for (const bool time_kept : {false, true}) {
      for (const int after_files : {1, 3, 8, 20, 40}) {
        const std::string what = "cut to " + std::to_string(new_size) +
                                 " bytes after " + std::to_string(after_files) +
                                 " files" +
                                 (time_kept ? ", its time kept" : "");
        scratch_directory game;
        write_file(game / "sfx.res", archive);
        make_old(game / "sfx.res");
        run_options options;
        file_counter counter;
        for (int i = 0; i < after_files; ++i) counter.advance_counter();
        const std::string watched =
            game / ("SFX/" + counter.make_output_name());
        options.meanwhile = [&] {
          ASSERT_TRUE(wait_until_made(watched))
              << what << ": waited " << wait_limit.count() << " s for "
              << watched << ", which never came";
          ASSERT_EQ(truncate((game / "sfx.res").c_str(), new_size), 0);
          if (time_kept) make_old(game / "sfx.res");
        };
        const run_result run = run_tool(game.path(), options);
        ++runs;
        EXPECT_EQ(run.signal, 0) << what;
        if (run.status == 0) {
          EXPECT_TRUE(printed(run, "completed")) << what;
          expect_carved(game, archive);
          continue;
        }
        ++read_failures;
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_TRUE(printed(run, "unreadable")) << what;
        expect_prefix_of_carve(game, archive, what);
      }
    }
  }
  // Cut as soon as the first sound is made, most runs are cut mid-carve.
  EXPECT_GT(read_failures, 0) << "no run was cut before its end";
  std::printf("[   INFO   ] %d of %d runs were cut under the carve\n",
              read_failures, runs);
}

// Another program changes the archive at one exact moment of the carve,
// played by a library of the tests' own loaded into the tool. However the
// change hides itself (the file grown back to its old size, a file cut back
// after a read past its end), the run ends with the read message, and every
// file holds only what the same carve of the unchanged archive gives.
TEST_F(run, archive_changed_under_the_carve_is_a_read_failure) {
  if (setup.windows() || setup.interposer.empty()) {
    GTEST_SKIP() << "the changes are played through LD_PRELOAD, which only "
                    "the dynamically linked Linux build loads";
  }
  std::string archive = "junk";
  for (int i = 0; i < 3; ++i) {
    archive += "RIFF" + std::string(700 * 1024 + i, static_cast<char>('a' + i));
  }
  const struct {
    const char* what;
    const char* action;
    bool fails;
    bool truncate_fails;  // the take-back of the lost bytes fails too
    long cut_to;
  } rows[] = {
      {"not changed: the control", "", false, false, 0},
      // Inside the last page of the first window's span.
      {"cut inside the last page of a span while it is written, then grown "
       "back to its old size",
       "cut-during-write", true, false, (1 << 20) - 1000},
      {"cut inside the span it writes, then grown back: the sound gets zeros",
       "cut-during-write", true, false, 300 * 1024 + 100},
      {"the same, and the take-back's truncate fails: the sound goes whole",
       "cut-during-write", true, true, 300 * 1024 + 100},
      {"grown while it is read past the mapped end, then cut back",
       "grow-and-cut-on-read", true, false, 0},
      {"grown while it is read past the mapped end: a copy still in progress",
       "grow-on-read", true, false, 0},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    write_file(game / "sfx.res", archive);
    make_old(game / "sfx.res");
    run_options options;
    options.env = {"LD_PRELOAD=" + setup.interposer,
                   "INTERPOSE_ARCHIVE=" + game / "sfx.res",
                   std::string("INTERPOSE_ACTION=") + row.action,
                   "INTERPOSE_CUT_TO=" + std::to_string(row.cut_to),
                   // A sanitized tool would refuse a library loaded first.
                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (row.truncate_fails) options.env.push_back("INTERPOSE_FAIL_TRUNCATE=1");
    const run_result run = run_tool(game.path(), options);
    EXPECT_TRUE(printed(run, row.fails ? "unreadable" : "completed"))
        << row.what;
    EXPECT_EQ(run.status, row.fails ? 1 : 0) << row.what;
    if (row.truncate_fails) {
      EXPECT_EQ(list_directory(game / "SFX"), names{}) << row.what;
    }
    if (row.fails) {
      expect_prefix_of_carve(game, archive, row.what);
    } else {
      expect_carved(game, archive);
    }
  }
}

}  // namespace
