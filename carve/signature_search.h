#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "carve/scanner.h"

// The scanner's search for the next "RIFF", in each form a processor may
// run. The scan takes the fastest this processor has, chosen once; tests
// and the scan benchmark run every form through the same carve.

enum class search_path {
  words,  // a machine word's positions at a time: any processor
  sse2,   // sixteen positions at a time
  avx2,   // thirty-two positions at a time
};

// The paths this processor can run, `words` first and the fastest last.
[[nodiscard]] std::vector<search_path> runnable_search_paths();

// The path the scan takes: the last of `runnable_search_paths()`.
[[nodiscard]] search_path chosen_search_path();

// The path's name, as the scan benchmark prints it.
[[nodiscard]] std::string_view name_of(search_path path);

// Returns the index of the first whole signature in [pos, end) of `data`,
// or `end` if none starts there.
using signature_finder = std::size_t (*)(const unsigned char* data,
                                         std::size_t pos, std::size_t end);

// The finder of `path`, which must be runnable here.
[[nodiscard]] signature_finder finder_of(search_path path);

// Returns how many of the bytes directly before `at`, none before `pos`,
// are 'R'.
using r_run_counter = std::size_t (*)(const unsigned char* data,
                                      std::size_t pos, std::size_t at);

// The run counter of `path`, which must be runnable here: as fast as its
// finder, so that a run of 'R' that the finder came over costs no more to
// count back.
[[nodiscard]] r_run_counter r_run_counter_of(search_path path);

// `carve_archive` over one search path.
[[nodiscard]] carve_status carve_archive_by(search_path path,
                                            byte_source& archive,
                                            file_sink& output,
                                            file_counter& counter);
