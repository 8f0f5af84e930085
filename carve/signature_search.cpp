#include "carve/signature_search.h"

#include <utility>

// Each processor's scan, in its own file in carve/search/.
scan_function scan_words;
#if QUORVANDELISH_X86
scan_function scan_sse2, scan_avx2;
#endif
#if QUORVANDELISH_NEON
scan_function scan_neon;
#endif

// The one place that asks the processor what it has.
std::vector<search_path> runnable_search_paths() {
  std::vector<search_path> paths{search_path::words};
#if QUORVANDELISH_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) paths.push_back(search_path::sse2);
  // Also asks whether the system saves the wide registers (Windows XP
  // does not).
  if (__builtin_cpu_supports("avx2")) paths.push_back(search_path::avx2);
#endif
#if QUORVANDELISH_NEON
  paths.push_back(search_path::neon);
#endif
  return paths;
}

search_path chosen_search_path() {
  static const search_path chosen = runnable_search_paths().back();
  return chosen;
}

namespace {

// Every path this build has, and no other: a path added to `search_path`
// without its scan here does not compile.
std::pair<std::string_view, signature_scanner> entry_of(search_path path) {
  switch (path) {
    case search_path::words: return {"words", scan_words};
#if QUORVANDELISH_X86
    case search_path::sse2: return {"SSE2", scan_sse2};
    case search_path::avx2: return {"AVX2", scan_avx2};
#endif
#if QUORVANDELISH_NEON
    case search_path::neon: return {"NEON", scan_neon};
#endif
  }
  return {"unknown", nullptr};
}

}  // namespace

std::string_view name_of(search_path path) { return entry_of(path).first; }

signature_scanner scanner_of(search_path path) { return entry_of(path).second; }
