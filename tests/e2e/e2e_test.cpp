// The built tool, run in a fresh directory per case: its console bytes, its
// exit status and every file it leaves behind.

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
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "carve/file_counter.h"
#include "tests/e2e/runner.h"
#include "tests/support/fake_streams.h"

namespace {

using names = std::vector<std::string>;

// `text` as one word of a shell command, whatever it holds: the checkout
// may stand in a folder whose name has a space or a quote.
std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// What a run prints, kept byte for byte in tests/e2e/golden, one file per
// outcome, with the newlines of the Linux build. QUORVANDELISH_UPDATE_GOLDEN=1
// makes a run of the Linux build write what it saw there instead.
std::string golden_path(const char* name) {
  return setup.golden + "/" + name + ".txt";
}

bool updating_golden() {
  const char* update = std::getenv("QUORVANDELISH_UPDATE_GOLDEN");
  return update != nullptr && std::strcmp(update, "1") == 0 && !setup.windows();
}

std::string with_platform_newlines(const std::string& text) {
  if (!setup.windows()) return text;
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// The console output of the outcome `name`, as the platform delivers it.
std::string golden(const char* name) {
  return with_platform_newlines(read_file(golden_path(name)));
}

// What `diff -u` makes of the expected output against `output`.
std::string diff_against(const char* name, const std::string& output) {
  scratch_directory scratch;
  std::string lf = output;
  if (setup.windows()) {
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  }
  write_file(scratch / "console.txt", lf);
  const std::string command = "diff -u --text " +
                              shell_word(golden_path(name)) + " " +
                              shell_word(scratch / "console.txt") + " 2>&1";
  std::string diff;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      diff.append(buffer, got);
    }
    pclose(pipe);
  }
  return diff;
}

// The run printed exactly the golden output `name`; a diff where not.
testing::AssertionResult printed(const run_result& run, const char* name) {
  if (updating_golden()) write_file(golden_path(name), run.output);
  if (run.output == golden(name)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the console differs from " << golden_path(name) << ":\n"
         << diff_against(name, run.output);
}

// Every file in SFX, checked against the byte-at-a-time model.
void expect_carved(const scratch_directory& game, const std::string& archive) {
  const auto expected = model_carve(archive);
  names expected_names;
  for (const auto& file : expected) expected_names.push_back(file.name);
  std::sort(expected_names.begin(), expected_names.end());
  ASSERT_EQ(list_directory(game / "SFX"), expected_names);
  for (const auto& file : expected) {
    EXPECT_EQ(read_file(game / ("SFX/" + file.name)), file.bytes) << file.name;
  }
}

// Every file in SFX is the start of what the same carve of `archive` makes,
// in order: nothing the archive does not hold, and no file it does not make.
void expect_prefix_of_carve(const scratch_directory& game,
                            const std::string& archive,
                            const std::string& what) {
  const auto expected = model_carve(archive);
  const names made = list_directory(game / "SFX");
  ASSERT_LE(made.size(), expected.size()) << what;
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(made[i], expected[i].name) << what;
    const std::string bytes = read_file(game / ("SFX/" + made[i]));
    EXPECT_TRUE(bytes.size() <= expected[i].bytes.size() &&
                expected[i].bytes.compare(0, bytes.size(), bytes) == 0)
        << what << ": " << made[i] << " holds bytes not in the archive";
  }
}

// A file last changed long ago, as a game's archive is, so that a change
// during the run moves its time whatever the file system's clock.
void make_old(const std::string& path) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void make_sample(const std::string& path, const char* size, const char* seed) {
  const std::string command = shell_word(setup.make_archive) + " " + size +
                              " " + seed + " " + shell_word(path);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Why the cases cannot run here, if they cannot: the build under test or
// its launcher is missing. Each case is then skipped with the reason.
std::string why_not_here() {
  if (access(setup.tool.c_str(), F_OK) != 0) {
    return "no build to test: --tool=" + setup.tool;
  }
  if (!setup.launcher.empty() &&
      std::system(("command -v " + shell_word(setup.launcher.front()) +
                   " >/dev/null 2>&1")
                      .c_str()) != 0) {
    return setup.launcher.front() + " is not installed";
  }
  return "";
}

void skip_where_nothing_runs() {
  static const std::string why = why_not_here();
  if (!why.empty()) GTEST_SKIP() << why;
}

class run : public testing::Test {
 protected:
  void SetUp() override { skip_where_nothing_runs(); }
};

template <typename row>
class run_with : public testing::TestWithParam<row> {
 protected:
  void SetUp() override { skip_where_nothing_runs(); }
};

// A case's name from its row's description: letters and digits, the rest
// as underscores, after the row's number, so that each row is a case of its
// own and a skip is counted for the row it concerns.
template <typename row>
std::string case_name(const testing::TestParamInfo<row>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
  }
  return name;
}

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
      ASSERT_EQ(run_tool(game.path(), {}).status, 0) << row.what;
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
// Runs, as the ordinary user, a copy of the tool in `game` that the user
// may read wherever the build is.
run_result run_copy_as_ordinary_user(const scratch_directory& game,
                                     run_options options) {
  write_file(game / "quorvandelish", read_file(setup.tool));
  if (chmod((game / "quorvandelish").c_str(), 0755) != 0) {
    throw std::runtime_error("cannot make the tool's copy runnable");
  }
  options.ordinary_user = true;
  const std::string built = setup.tool;
  setup.tool = game / "quorvandelish";
  const run_result run = run_tool(game.path(), options);
  setup.tool = built;
  return run;
}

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

std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

}  // namespace

// Takes --tool=PATH, --make-archive=PATH, --golden=DIR, --interposer=PATH
// and --launcher=WORD (repeatable).
namespace {

// LD_PRELOAD splits its list at blanks and colons, so a library whose path
// holds one is named through a link in a folder of its own; removed at the
// end of the run.
std::string preload_name(const std::string& library) {
  if (library.find_first_of(" :\t") == std::string::npos) return library;
  static std::string folder;
  char name[] = "/tmp/quorvandelish-preload-XXXXXX";
  if (mkdtemp(name) == nullptr) return library;
  folder = name;
  const std::string link = folder + "/interposer.so";
  if (symlink(library.c_str(), link.c_str()) != 0) return library;
  std::atexit([] {
    (void)unlink((folder + "/interposer.so").c_str());
    (void)rmdir(folder.c_str());
  });
  return link;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* flag) -> const char* {
      const std::size_t size = std::strlen(flag);
      return arg.compare(0, size, flag) == 0 ? argv[i] + size : nullptr;
    };
    if (const char* tool = value("--tool=")) {
      setup.tool = absolute(tool);
    } else if (const char* maker = value("--make-archive=")) {
      setup.make_archive = absolute(maker);
    } else if (const char* library = value("--interposer=")) {
      setup.interposer = preload_name(absolute(library));
    } else if (const char* folder = value("--golden=")) {
      setup.golden = absolute(folder);
    } else if (const char* word = value("--launcher=")) {
      setup.launcher.push_back(word);
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  // ctest asks for the names of the cases alone, with no build to test.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (setup.tool.empty() || setup.make_archive.empty() ||
      setup.golden.empty()) {
    std::fprintf(stderr,
                 "usage: e2e_tests --tool=PATH --make-archive=PATH "
                 "--golden=DIR [--interposer=PATH] "
                 "[--launcher=WORD ...]\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
