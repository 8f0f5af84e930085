#pragma once

// What the end-to-end cases share: the fixtures that skip where the build
// under test cannot run, the golden console outputs, and the checks of
// what a run left in SFX. Each *_test.cpp beside this holds the cases of
// one concern; main.cpp reads the command line.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"
#include "tests/support/fake_streams.h"

using names = std::vector<std::string>;

// `text` as one word of a shell command, whatever it holds: the checkout
// may stand in a folder whose name has a space or a quote.
std::string shell_word(const std::string& text);

// What a run prints, kept byte for byte in tests/e2e/golden, one file per
// outcome, with the newlines of the Linux build. QUORVANDELISH_UPDATE_GOLDEN=1
// makes a run of the Linux build write what it saw there instead.
// golden(NAME) is the console output of the outcome NAME as the platform
// delivers it.
std::string golden(const char* name);

// The run printed exactly the golden output `name`; a diff where not.
testing::AssertionResult printed(const run_result& run, const char* name);

// Every file in SFX, checked against the byte-at-a-time model. A file that
// differs is named with the first offset where it does.
void expect_carved(const scratch_directory& game, const std::string& archive);

// Every file in SFX is the start of what the same carve of `archive` makes,
// in order: nothing the archive does not hold, and no file it does not make.
void expect_prefix_of_carve(const scratch_directory& game,
                            const std::string& archive,
                            const std::string& what);

// A file last changed long ago, as a game's archive is, so that a change
// during the run moves its time whatever the file system's clock.
void make_old(const std::string& path);

// A sample archive of `size` from the generator, with `seed`.
void make_sample(const std::string& path, const char* size, const char* seed);

// Runs, as the ordinary user, a copy of the tool in `game` that the user
// may read wherever the build is.
run_result run_copy_as_ordinary_user(const scratch_directory& game,
                                     run_options options);

// Skips the case, with the reason, where the build under test or its
// launcher is missing.
void skip_where_nothing_runs();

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
