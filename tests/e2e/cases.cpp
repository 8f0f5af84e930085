/*
 * Judges a run of the tool by two things it leaves: its console text, matched against a golden
 * file, and its SFX directory, matched against what model_carve makes of the same archive. The
 * global setup says which build is under test and steers nearly every helper, from newline
 * handling to the launcher put before a command. The fixtures call skip_where_nothing_runs first,
 * so a case body starts only where the tool and its launcher were found. Paths that go into a
 * shell command pass through shell_word.
 */
#include "tests/e2e/cases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// What a run prints, kept byte for byte in tests/e2e/golden, one file per
// outcome, with the newlines of the Linux build. QUORVANDELISH_UPDATE_GOLDEN=1
// makes a run of the Linux build write what it saw there instead.
std::string golden_path(const char* name) {
  return setup.golden + "/" + name + ".txt";
}

// Only the exact value "1" turns updating on. A Windows build is refused because its output
// carries CRLF, while the golden files hold bare LF.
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

// What `diff -u` makes of the expected output against `output`.
std::string diff_against(const char* name, const std::string& output) {
  scratch_directory scratch;
  std::string lf = output;
  if (setup.windows()) {
    // Golden files hold LF alone, so without this diff would mark every line as changed. An empty
    // diff can therefore mean that only carriage returns differ.
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  }
  write_file(scratch / "console.txt", lf);
  // --text makes diff show lines even if the output holds NUL bytes, and 2>&1 brings diff's own
  // errors into the message.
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

// Passes where `found` is `expected`; else says where they first differ
// and how long each is, never the whole files, which may be megabytes.
testing::AssertionResult same_bytes(const std::string& found,
                                    const std::string& expected) {
  if (found == expected) return testing::AssertionSuccess();
  // The four-iterator form stops at the shorter end, so a cut file is safe to compare: "RIFF"
  // against "RIFFab" gives offset 4, expected 6 bytes, found 4.
  const auto differ = std::mismatch(found.begin(), found.end(),
                                    expected.begin(), expected.end());
  return testing::AssertionFailure()
         << "differs at offset " << (differ.first - found.begin())
         << ": expected " << expected.size() << " bytes, found "
         << found.size();
}

}  // namespace

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single-quoted word cannot hold a quote, so it is closed, an escaped quote added, and
      // reopened: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string golden(const char* name) {
  const std::string path = golden_path(name);
  // A golden file not yet written says how to write it.
  if (access(path.c_str(), R_OK) != 0) {
    throw std::runtime_error("no golden file " + path +
                             ": `make golden` writes it from what the Linux "
                             "build prints");
  }
  return with_platform_newlines(read_file(path));
}

testing::AssertionResult printed(const run_result& run, const char* name) {
  // Must come before golden() reads the file, which throws if it does not exist yet.
  if (updating_golden()) write_file(golden_path(name), run.output);
  if (run.output == golden(name)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the console differs from " << golden_path(name) << ":\n"
         << diff_against(name, run.output);
}

void expect_carved(const scratch_directory& game, const std::string& archive) {
  const auto expected = model_carve(archive);
  names expected_names;
  for (const auto& file : expected) expected_names.push_back(file.name);
  // The model numbers files in order, but by bytes sound1000.wav sorts before sound101.wav.
  std::sort(expected_names.begin(), expected_names.end());
  ASSERT_EQ(list_directory(game / "SFX"), expected_names);
  for (const auto& file : expected) {
    EXPECT_TRUE(same_bytes(read_file(game / ("SFX/" + file.name)), file.bytes))
        << file.name;
  }
}

void expect_prefix_of_carve(const scratch_directory& game,
                            const std::string& archive,
                            const std::string& what) {
  const auto expected = model_carve(archive);
  const names made = list_directory(game / "SFX");
  // Keeps expected[i] in range below.
  ASSERT_LE(made.size(), expected.size()) << what;
  for (std::size_t i = 0; i < made.size(); ++i) {
    // Names are matched by position, so a gap fails: with sound001.wav and sound003.wav, index 1
    // expects sound002.wav.
    ASSERT_EQ(made[i], expected[i].name) << what;
    const std::string bytes = read_file(game / ("SFX/" + made[i]));
    // A file cut short passes, even an empty one: for "RIFFab", "RIFF" is accepted and "RIFFx" is
    // not.
    EXPECT_TRUE(bytes.size() <= expected[i].bytes.size() &&
                expected[i].bytes.compare(0, bytes.size(), bytes) == 0)
        << what << ": " << made[i] << " holds bytes not in the archive";
  }
}

void make_old(const std::string& path) {
  // Access and modification time, both in September 2001.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void make_sample(const std::string& path, const char* size, const char* seed) {
  std::string command;
  if (setup.emulated()) {
    for (const std::string& word : setup.launcher) {
      command += shell_word(word) + " ";
    }
  }
  // Size and seed go in unquoted, so callers must pass plain words such as 3M and 5.
  command += shell_word(setup.make_archive) + " " + size + " " + seed + " " +
             shell_word(path);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void skip_where_nothing_runs() {
  // Static, so the check runs once per process and later cases reuse its answer.
  static const std::string why = why_not_here();
  if (!why.empty()) GTEST_SKIP() << why;
}

run_result run_copy_as_ordinary_user(const scratch_directory& game,
                                     run_options options) {
  write_file(game / "quorvandelish", read_file(setup.tool));
  if (chmod((game / "quorvandelish").c_str(), 0755) != 0) {
    throw std::runtime_error("cannot make the tool's copy runnable");
  }
  options.ordinary_user = true;
  const std::string built = setup.tool;
  // run_tool takes the program from setup, so the path is swapped for this one run and then put
  // back for later cases.
  setup.tool = game / "quorvandelish";
  const run_result run = run_tool(game.path(), options);
  setup.tool = built;
  return run;
}
