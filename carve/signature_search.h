#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The scanner's search for the next "RIFF", in each form a processor may
// run. The scan takes the fastest this processor has, chosen once; tests
// and the scan benchmark run every form through the same carve. Each form
// is one processor's vectors (carve/search/) under one algorithm
// (carve/search/algorithm.h), and a build names only the forms it has.

#if defined(__i386__) || defined(__x86_64__)
#define QUORVANDELISH_X86 1
#elif defined(__aarch64__)
#define QUORVANDELISH_NEON 1
#endif
enum class search_path {
  words,  // a machine word's positions at a time: any processor
#if QUORVANDELISH_X86
  sse2,  // sixteen positions at a time
  avx2,  // thirty-two positions at a time
#endif
#if QUORVANDELISH_NEON
  neon,  // sixteen positions at a time: every 64-bit ARM processor
#endif
};

// The paths this processor can run, `words` first and the fastest last.
[[nodiscard]] std::vector<search_path> runnable_search_paths();

// The path the scan takes: the last of `runnable_search_paths()`.
[[nodiscard]] search_path chosen_search_path();

// The path's name, as the scan benchmark prints it.
[[nodiscard]] std::string_view name_of(search_path path);

// How a scan finds the matcher's state where it stops. The state is 0 after
// any byte other than 'R', 'I' and 'F', and after each of the pairs "II",
// "FF", "FI" and "RF", whatever came before: after every byte, that is,
// but an 'R', an 'I' after 'R' and an 'F' after 'I'. Past the last such
// point, the bytes are at most an 'I' and an 'F', then pieces "R", "RI"
// and "RIF", and the matcher follows every second piece: so it is within a
// match exactly where an odd number of 'R' stand between that point and
// where the scan stops, and it has then matched the bytes from the last
// 'R'. Both modes find that point and that count, in the path's vectors,
// never by replaying bytes.
enum class scan_mode {
  // Searches back from where the scan stops: cheapest where the bytes
  // before a signature settle the matcher soon, as nearly all do.
  search_back,
  // Goes forward once and carries the count along: for long stretches
  // that never settle the matcher, which the search back would read twice.
  // Rounds in which nothing settles are passed in vectors, and the others
  // classified byte by byte in bit masks. At the first round that ends on
  // a byte that settles it, the rest of the scan searches as the other
  // mode does.
  carry_forward,
};

// A run at least this long that never settled the matcher, before where a
// scan stops, turns the next scan to the forward carry, unless the search
// back counted it as a plain run of 'R', which it does as fast as it
// searches; a shorter run turns it back to the search back.
constexpr std::size_t long_unsettled_run = 256;

struct scan_result {
  std::size_t at;  // the first whole signature in [pos, end), or end
  int state;       // the matcher's state at `at`: 0 to 3
  scan_mode next;  // the mode for the next scan (`long_unsettled_run`)
};

// Scans [pos, end) of `data`, where the matcher is idle at `pos`. No byte
// from `end` on is read, and none before `pos` changes the result. Either
// mode gives the same `at` and `state`.
using scan_function = scan_result(const unsigned char* data, std::size_t pos,
                                  std::size_t end, scan_mode mode);
using signature_scanner = scan_function*;

// The scanner of `path`, which must be runnable here.
[[nodiscard]] signature_scanner scanner_of(search_path path);
