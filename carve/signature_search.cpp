#include "carve/signature_search.h"

#include <cstdint>
#include <cstring>

// The vector paths need x86 and a compiler that can build one function for
// a processor the rest of the program does not assume.
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define QUORVANDELISH_X86 1
#include <immintrin.h>
#endif

namespace {

// What is left of a block after a wider search, a few bytes at a time.
std::size_t find_by_bytes(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
  for (; pos + 4 <= end; ++pos) {
    if (data[pos] == 'R' && data[pos + 1] == 'I' && data[pos + 2] == 'F' &&
        data[pos + 3] == 'F') {
      return pos;
    }
  }
  return end;
}

// A machine word's positions at a time: a lane of `diff` is zero where a
// position's first byte is 'R' and its fourth 'F', and only there are the
// two between looked at. For processors without SSE2, which Windows XP
// still runs on.
std::size_t find_in_words(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
  using word = std::uintptr_t;
  constexpr std::size_t width = sizeof(word);
  constexpr word ones = ~word{0} / 0xff;
  constexpr word highs = ones * 0x80;
  while (pos + width + 3 <= end) {
    word first = 0;
    word fourth = 0;
    std::memcpy(&first, data + pos, width);
    std::memcpy(&fourth, data + pos + 3, width);
    const word diff = (first ^ (ones * 'R')) | (fourth ^ (ones * 'F'));
    // Never misses a zero lane, and the bytes tell whether one is whole.
    if (((diff - ones) & ~diff & highs) != 0) {
      const std::size_t stop = pos + width + 3;
      const std::size_t found = find_by_bytes(data, pos, stop);
      if (found != stop) return found;
    }
    pos += width;
  }
  return find_by_bytes(data, pos, end);
}

#if QUORVANDELISH_X86
// Each vector path compares the first and the fourth byte of every position
// at once and checks the two between only where both match: on sound data
// and on the dense archive alike that is rare, and two compares a position
// measured faster than four. A round tests 64 positions with one branch,
// and makes the bit masks only where one matched: on the 32-bit build that
// doubled the SSE2 path's speed on sound data.

// Where both bytes match, as lanes of all ones.
[[gnu::target("sse2")]] inline __m128i matches_sse2(const unsigned char* at) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i fourth =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 3));
  return _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('R')),
                       _mm_cmpeq_epi8(fourth, _mm_set1_epi8('F')));
}

[[gnu::target("avx2")]] inline __m256i matches_avx2(const unsigned char* at) {
  const __m256i first =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i fourth =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
  return _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('R')),
                          _mm256_cmpeq_epi8(fourth, _mm256_set1_epi8('F')));
}

// The first candidate of `bits` (bit k: position `pos + k`) that is a whole
// signature, or `none`.
constexpr std::size_t none = static_cast<std::size_t>(-1);
std::size_t first_whole(const unsigned char* data, std::size_t pos,
                        std::uint64_t bits) {
  for (; bits != 0; bits &= bits - 1) {
    const std::size_t at =
        pos + static_cast<std::size_t>(__builtin_ctzll(bits));
    if (data[at + 1] == 'I' && data[at + 2] == 'F') return at;
  }
  return none;
}

[[gnu::target("sse2")]] inline std::uint64_t mask_sse2(__m128i matches) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(matches));
}

[[gnu::target("avx2")]] inline std::uint64_t mask_avx2(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

[[gnu::target("sse2")]] std::size_t find_sse2(const unsigned char* data,
                                              std::size_t pos,
                                              std::size_t end) {
  constexpr std::size_t stride = 64;
  while (pos + stride + 3 <= end) {
    const unsigned char* at = data + pos;
    const __m128i a = matches_sse2(at);
    const __m128i b = matches_sse2(at + 16);
    const __m128i c = matches_sse2(at + 32);
    const __m128i d = matches_sse2(at + 48);
    if (_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      const std::uint64_t bits = mask_sse2(a) | mask_sse2(b) << 16 |
                                 mask_sse2(c) << 32 | mask_sse2(d) << 48;
      const std::size_t found = first_whole(data, pos, bits);
      if (found != none) return found;
    }
    pos += stride;
  }
  return find_by_bytes(data, pos, end);
}

[[gnu::target("avx2")]] std::size_t find_avx2(const unsigned char* data,
                                              std::size_t pos,
                                              std::size_t end) {
  constexpr std::size_t stride = 64;
  while (pos + stride + 3 <= end) {
    const unsigned char* at = data + pos;
    const __m256i a = matches_avx2(at);
    const __m256i b = matches_avx2(at + 32);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any) == 0) {
      const std::size_t found =
          first_whole(data, pos, mask_avx2(a) | mask_avx2(b) << 32);
      if (found != none) return found;
    }
    pos += stride;
  }
  return find_by_bytes(data, pos, end);
}
#endif

}  // namespace

std::vector<search_path> runnable_search_paths() {
  std::vector<search_path> paths{search_path::words};
#if QUORVANDELISH_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) paths.push_back(search_path::sse2);
  // Also asks whether the system saves the wide registers (Windows XP
  // does not).
  if (__builtin_cpu_supports("avx2")) paths.push_back(search_path::avx2);
#endif
  return paths;
}

search_path chosen_search_path() {
  static const search_path chosen = runnable_search_paths().back();
  return chosen;
}

std::string_view name_of(search_path path) {
  switch (path) {
    case search_path::words: return "words";
    case search_path::sse2: return "SSE2";
    case search_path::avx2: return "AVX2";
  }
  return "unknown";
}

signature_finder finder_of(search_path path) {
  switch (path) {
#if QUORVANDELISH_X86
    case search_path::sse2: return find_sse2;
    case search_path::avx2: return find_avx2;
#endif
    default: return find_in_words;
  }
}
