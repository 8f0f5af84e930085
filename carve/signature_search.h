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
#if defined(__aarch64__)
  neon,  // sixteen positions at a time: every 64-bit ARM processor
#endif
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

// Returns the matcher's state at `at`: how many bytes of a signature it has
// matched there (0 to 3), where it was idle at `pos` and no whole
// signature starts in [pos, at - 3]. The state is 0 after any byte other
// than 'R', 'I' and 'F', and after each of the pairs "II", "FF", "FI" and
// "RF", whatever came before: after every byte, that is, but an 'R', an
// 'I' after 'R' and an 'F' after 'I'. Past the last such point, the bytes
// are at most an 'I' and an 'F', then pieces "R", "RI" and "RIF", and the
// matcher follows every second piece: so it is within a match at `at`
// exactly where an odd number of 'R' stand between that point and `at`,
// and it has then matched the bytes from the last 'R'. Both are found by
// a search back from `at`, in the finder's vectors, never past `pos`.
using state_finder = int (*)(const unsigned char* data, std::size_t pos,
                             std::size_t at);

// The state finder of `path`, which must be runnable here.
[[nodiscard]] state_finder state_finder_of(search_path path);

// `carve_archive` over one search path.
[[nodiscard]] carve_status carve_archive_by(search_path path,
                                            byte_source& archive,
                                            file_sink& output,
                                            file_counter& counter);
