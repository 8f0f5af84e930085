// AVX2: thirty-two positions a vector, where `cpuid` says the processor
// has it and the system saves its registers.

#include "carve/search/scanners.h"

#if QUORVANDELISH_X86
#include <immintrin.h>

#include "carve/search/vector.h"

// Everything from here on is built for AVX2 alone: the scan's own code, all
// of it inside this file.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "carve/search/algorithm.h"

namespace avx2 {
namespace {

inline __m256i load(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

inline unsigned mask_of(__m256i lanes) {
  return static_cast<unsigned>(_mm256_movemask_epi8(lanes));
}

struct vectors {
  static constexpr std::size_t lanes = 32;
  static constexpr std::size_t round = 64;
  static constexpr int unroll_back = 0;
  static constexpr int unroll_ahead = 0;
  static constexpr int whole_rounds = 0;
  // Rounds of 64 even on the 32-bit build, where its mask pairs cost less
  // than a second round's logic.
  using carry_bits = std::uint64_t;

  static __m256i equal(const unsigned char* at, unsigned char byte) {
    return _mm256_cmpeq_epi8(load(at),
                             _mm256_set1_epi8(static_cast<char>(byte)));
  }
  static __m256i both(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  static bool every(__m256i a) { return mask_of(a) == 0xffffffff; }
  static __m256i marked(__m256i a) { return a; }
  static __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  static bool any(__m256i a) { return _mm256_testz_si256(a, a) == 0; }
  static unsigned first(__m256i a) {
    return search_bits::lowest_bit(mask_of(a));
  }
  static carry_bits bits(const unsigned char* at, unsigned char byte) {
    return mask_of(equal(at, byte));
  }

  static __m256i unsettled(const unsigned char* at) {
    return _mm256_or_si256(
        equal(at, 'R'),
        _mm256_or_si256(_mm256_and_si256(equal(at, 'I'), equal(at - 1, 'R')),
                        _mm256_and_si256(equal(at, 'F'), equal(at - 1, 'I'))));
  }
  // As SSE2's: max(byte, 'E') against the letter min(before - 3, 'I').
  static __m256i unsettled_after_letter(const unsigned char* at) {
    const __m256i next =
        _mm256_min_epu8(_mm256_sub_epi8(load(at - 1), _mm256_set1_epi8(3)),
                        _mm256_set1_epi8('I'));
    return _mm256_or_si256(
        equal(at, 'R'),
        _mm256_cmpeq_epi8(_mm256_max_epu8(load(at), _mm256_set1_epi8('E')),
                          next));
  }
  static __m256i everywhere() { return _mm256_set1_epi8(-1); }
  static carry_bits settling_bits(const unsigned char* at) {
    return ~mask_of(unsettled(at)) & 0xffffffffu;
  }

  using r_lanes = __m256i;
  using r_count = unsigned;
  static __m256i with_r(__m256i r, const unsigned char* at) {
    return _mm256_xor_si256(r, equal(at, 'R'));
  }
  static unsigned counted(unsigned count, __m256i r) {
    return count ^ mask_of(r);
  }
  static int parity(unsigned count) { return search_bits::parity_of(count); }
};

}  // namespace

[[gnu::flatten]] scan_result scan(const unsigned char* data, std::size_t pos,
                                  std::size_t end, scan_mode mode) {
  return search_algorithm::scan_by<vectors>(data, pos, end, mode);
}

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
