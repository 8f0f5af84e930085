// AVX2: thirty-two positions a vector, where `cpuid` says the processor
// has it and the system saves its registers.

#include "carve/signature_search.h"

#if QUORVANDELISH_X86
#include <immintrin.h>

#include "carve/search/vector.h"

// Everything from here on is built for AVX2 alone: the scan's own code, all
// of it inside this file.
QUORVANDELISH_TARGET_BEGIN("avx2")
#include "carve/search/byte_lanes.h"

namespace avx2 {
namespace {

struct processor {
  using vec = __m256i;
  static constexpr std::size_t lanes = 32;
  static constexpr int unroll = 0;
  // Rounds of 64 even on the 32-bit build, where its mask pairs cost less
  // than a second round's logic.
  using carry_bits = std::uint64_t;

  static vec load(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const vec*>(at));
  }
  static vec splat(int byte) {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  static vec equal(vec a, vec b) { return _mm256_cmpeq_epi8(a, b); }
  static vec both(vec a, vec b) { return _mm256_and_si256(a, b); }
  static vec either(vec a, vec b) { return _mm256_or_si256(a, b); }
  static vec toggle(vec a, vec b) { return _mm256_xor_si256(a, b); }
  static vec lower(vec a, vec b) { return _mm256_min_epu8(a, b); }
  static vec higher(vec a, vec b) { return _mm256_max_epu8(a, b); }
  static vec minus(vec a, vec b) { return _mm256_sub_epi8(a, b); }
  static unsigned bits(vec a) { return _mm256_movemask_epi8(a); }
  static bool every(vec a) { return bits(a) == 0xffffffff; }
  static bool any(vec a) { return _mm256_testz_si256(a, a) == 0; }
  static unsigned first(vec a) { return search::lowest_bit(bits(a)); }
};

}  // namespace
}  // namespace avx2

[[gnu::flatten]] scan_result scan_avx2(const unsigned char* data,
                                       std::size_t pos, std::size_t end,
                                       scan_mode mode) {
  using vectors = search::byte_lanes<avx2::processor>;
  return search::scan_by<vectors>(data, pos, end, mode);
}

QUORVANDELISH_TARGET_END
#endif
