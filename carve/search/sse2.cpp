// SSE2: sixteen positions a vector. Every x86-64 processor has it; on the
// 32-bit build it runs only where `cpuid` says the processor has it.

#include "carve/signature_search.h"

#if QUORVANDELISH_X86
#include <immintrin.h>

#include "carve/search/vector.h"

// Everything from here on is built for SSE2 alone: the scan's own code, all
// of it inside this file.
QUORVANDELISH_TARGET_BEGIN("sse2")
#include "carve/search/byte_lanes.h"

namespace sse2 {
namespace {

struct processor {
  using vec = __m128i;
  static constexpr std::size_t lanes = 16;
  // The 32-bit build has eight vector registers: there the loop over a
  // round's vectors is kept rolled, which spills none of them where the
  // unrolled loop spills several, and takes a third less time under Wine
  // on stretches that never settle.
  static constexpr int unroll =
      sizeof(void*) == 4 && QUORVANDELISH_ROLLED_PASSES ? 1 : 0;
  using carry_bits = std::uintptr_t;

  static vec load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const vec*>(at));
  }
  static vec splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static vec equal(vec a, vec b) { return _mm_cmpeq_epi8(a, b); }
  static vec both(vec a, vec b) { return _mm_and_si128(a, b); }
  static vec either(vec a, vec b) { return _mm_or_si128(a, b); }
  static vec toggle(vec a, vec b) { return _mm_xor_si128(a, b); }
  static vec lower(vec a, vec b) { return _mm_min_epu8(a, b); }
  static vec higher(vec a, vec b) { return _mm_max_epu8(a, b); }
  static vec minus(vec a, vec b) { return _mm_sub_epi8(a, b); }
  static unsigned bits(vec a) { return _mm_movemask_epi8(a); }
  static bool every(vec a) { return bits(a) == 0xffff; }
  static bool any(vec a) { return bits(a) != 0; }
  static unsigned first(vec a) { return search::lowest_bit(bits(a)); }
};

}  // namespace
}  // namespace sse2

[[gnu::flatten]] scan_result scan_sse2(const unsigned char* data,
                                       std::size_t pos, std::size_t end,
                                       scan_mode mode) {
  using vectors = search::byte_lanes<sse2::processor>;
  return search::scan_by<vectors>(data, pos, end, mode);
}

QUORVANDELISH_TARGET_END
#endif
