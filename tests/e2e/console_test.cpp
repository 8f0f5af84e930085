// The console: the banner's frame on a terminal, and a reader or terminal
// that goes away while the run prints.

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

// The frame is drawn in UTF-8 only on a terminal that expects it; through a
// pipe or a file the bytes stay as they are.
TEST_F(run, banner_frame_follows_the_terminal) {
  if (setup.windows()) {
    GTEST_SKIP() << "a Windows console's code page is not a pseudo-terminal's";
  }
  const struct {
    const char* what;
    bool terminal;
    std::vector<std::string> locale;
    bool utf8;
  } rows[] = {
      {"UTF-8 terminal", true, {"LC_ALL=C.UTF-8"}, true},
      {"UTF-8 locale that is not installed", true, {"LC_ALL=xx_YY.utf8"}, true},
      // As macOS terminals set it, and ssh passes it on: a codeset alone.
      {"a bare codeset, LC_CTYPE=UTF-8",
       true,
       {"LC_ALL=", "LC_CTYPE=UTF-8", "LANG=C"},
       true},
      {"terminal in another encoding", true, {"LC_ALL=C"}, false},
      {"a bare codeset of another encoding",
       true,
       {"LC_ALL=", "LC_CTYPE=ISO-8859-1", "LANG=C.UTF-8"},
       false},
      {"UTF-8 locale, output to a file", false, {"LC_ALL=C.UTF-8"}, false},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    run_options options;
    options.terminal = row.terminal;
    options.env = row.locale;
    const run_result run = run_tool(game.path(), options);
    EXPECT_TRUE(printed(run, row.utf8 ? "missing-utf8-frame" : "missing"))
        << row.what;
    EXPECT_EQ(run.status, 1) << row.what;
  }
}

// The reader of the console may go away (`| head -c 100`, `| true`, a closed
// terminal): the carve still runs to its end, and the status is the
// carve's, not a signal's.
TEST_F(run, console_reader_that_goes_away_changes_nothing) {
  if (setup.windows()) {
    GTEST_SKIP() << "the Windows build has no SIGPIPE, and Wine's own "
                    "processes share the pipe";
  }
  scratch_directory source;
  make_sample(source / "sfx.res", "8M", "3");
  const std::string archive = read_file(source / "sfx.res");
  const struct {
    const char* what;
    long reads;
  } rows[] = {
      {"the reader is gone before the run", 0},
      {"the reader takes 100 bytes, then goes", 100},
  };
  for (const auto& row : rows) {
    scratch_directory game;
    write_file(game / "sfx.res", archive);
    run_options options;
    options.pipe_reads = row.reads;
    const run_result run = run_tool(game.path(), options);
    EXPECT_EQ(run.signal, 0) << row.what;
    EXPECT_EQ(run.status, 0) << row.what;
    EXPECT_EQ(run.output, golden("completed").substr(0, row.reads)) << row.what;
    expect_carved(game, archive);
  }
}

// Closing the terminal mid-run hangs the tool up: the carve still runs to
// its end. Ctrl-C still stops it: the sounds before are whole, and the one
// under way holds only what the archive holds there.
TEST_F(run, closed_terminal_changes_nothing_and_ctrl_c_stops) {
  if (setup.windows()) {
    GTEST_SKIP() << "a Windows console is no pseudo-terminal: closing its "
                    "window ends the process";
  }
  scratch_directory source;
  make_sample(source / "sfx.res", "48M", "5");
  const std::string archive = read_file(source / "sfx.res");
  for (const bool interrupt : {false, true}) {
    const char* what = interrupt ? "Ctrl-C" : "terminal closed";
    scratch_directory game;
    write_file(game / "sfx.res", archive);
    run_options options;
    options.terminal = true;
    (interrupt ? options.interrupted_once_made
               : options.terminal_closed_once_made) = game / "SFX/sound003.wav";
    const run_result run = run_tool(game.path(), options);
    EXPECT_TRUE(run.acted_while_running) << what << ": the tool had ended";
    if (!interrupt) {
      EXPECT_EQ(run.signal, 0) << what;
      EXPECT_EQ(run.status, 0) << what;
      expect_carved(game, archive);
      continue;
    }
    EXPECT_EQ(run.signal, SIGINT) << what;
    const auto whole = model_carve(archive);
    const names made = list_directory(game / "SFX");
    ASSERT_GE(made.size(), 3u) << what;
    for (std::size_t i = 0; i + 1 < made.size(); ++i) {
      EXPECT_EQ(read_file(game / ("SFX/" + made[i])), whole[i].bytes)
          << what << ": " << made[i];
    }
    expect_prefix_of_carve(game, archive, what);
  }
}

}  // namespace
