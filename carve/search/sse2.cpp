// SSE2: sixteen positions a vector. Every x86-64 processor has it; on the
// 32-bit build it runs only where `cpuid` says the processor has it.

#include "carve/search/scanners.h"

#if QUORVANDELISH_X86
#include <immintrin.h>

#include "carve/search/vector.h"

// Everything from here on is built for SSE2 alone: the scan's own code, all
// of it inside this file.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
#include "carve/search/algorithm.h"

namespace sse2 {
namespace {

inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline unsigned mask_of(__m128i lanes) {
  return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

struct vectors {
  static constexpr std::size_t lanes = 16;
  static constexpr std::size_t round = 64;
  // The 32-bit build has eight vector registers: there the loop over a
  // round's vectors is kept rolled, which spills none of them where the
  // unrolled loop spills several.
  static constexpr int unroll_back = sizeof(void*) == 4 ? 1 : 0;
  static constexpr int unroll_ahead = unroll_back;
  static constexpr int whole_rounds = 0;
  using carry_bits = std::uintptr_t;

  static __m128i equal(const unsigned char* at, unsigned char byte) {
    return _mm_cmpeq_epi8(load(at), _mm_set1_epi8(static_cast<char>(byte)));
  }
  static __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
  static bool every(__m128i a) { return mask_of(a) == 0xffff; }
  static __m128i marked(__m128i a) { return a; }
  static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static bool any(__m128i a) { return mask_of(a) != 0; }
  static unsigned first(__m128i a) {
    return search_bits::lowest_bit(mask_of(a));
  }
  static carry_bits bits(const unsigned char* at, unsigned char byte) {
    return mask_of(equal(at, byte));
  }

  static __m128i unsettled(const unsigned char* at) {
    return _mm_or_si128(
        equal(at, 'R'),
        _mm_or_si128(_mm_and_si128(equal(at, 'I'), equal(at - 1, 'R')),
                     _mm_and_si128(equal(at, 'F'), equal(at - 1, 'I'))));
  }
  // After a letter the matcher goes on at an 'R', and otherwise only at
  // the letter that comes next in "RIF": min(before - 3, 'I') is 'I' after
  // 'R', 'F' after 'I', and after 'F' it is 'C', which no byte raised to at
  // least 'E' is. Two compares, a max, a min, a subtraction and an OR,
  // where the exact check takes five compares and four logical operations.
  static __m128i unsettled_after_letter(const unsigned char* at) {
    const __m128i next = _mm_min_epu8(
        _mm_sub_epi8(load(at - 1), _mm_set1_epi8(3)), _mm_set1_epi8('I'));
    return _mm_or_si128(
        equal(at, 'R'),
        _mm_cmpeq_epi8(_mm_max_epu8(load(at), _mm_set1_epi8('E')), next));
  }
  static __m128i everywhere() { return _mm_set1_epi8(-1); }
  static carry_bits settling_bits(const unsigned char* at) {
    return ~mask_of(unsettled(at)) & 0xffff;
  }

  // A round's 'R' lanes XORed in a vector, then added to a general
  // register, where the 32-bit build has one to spare and no vector one.
  using r_lanes = __m128i;
  using r_count = unsigned;
  static __m128i with_r(__m128i r, const unsigned char* at) {
    return _mm_xor_si128(r, equal(at, 'R'));
  }
  static unsigned counted(unsigned count, __m128i r) {
    return count ^ mask_of(r);
  }
  static int parity(unsigned count) { return search_bits::parity_of(count); }
};

}  // namespace

[[gnu::flatten]] scan_result scan(const unsigned char* data, std::size_t pos,
                                  std::size_t end, scan_mode mode) {
  return search_algorithm::scan_by<vectors>(data, pos, end, mode);
}

}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
