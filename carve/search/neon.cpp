// NEON: sixteen positions a vector. Advanced SIMD is part of every 64-bit
// ARM processor, so it needs no test at run time.

#include "carve/signature_search.h"

#if QUORVANDELISH_NEON
#include <arm_neon.h>

#include "carve/search/byte_lanes.h"

namespace neon {
namespace {

struct processor {
  using vec = uint8x16_t;
  static constexpr std::size_t lanes = 16;
  static constexpr int unroll = 0;
  using carry_bits = std::uint64_t;

  static vec load(const unsigned char* at) { return vld1q_u8(at); }
  static vec splat(int byte) { return vdupq_n_u8(static_cast<uint8_t>(byte)); }
  static vec equal(vec a, vec b) { return vceqq_u8(a, b); }
  static vec both(vec a, vec b) { return vandq_u8(a, b); }
  static vec either(vec a, vec b) { return vorrq_u8(a, b); }
  static vec toggle(vec a, vec b) { return veorq_u8(a, b); }
  static vec lower(vec a, vec b) { return vminq_u8(a, b); }
  static vec higher(vec a, vec b) { return vmaxq_u8(a, b); }
  static vec minus(vec a, vec b) { return vsubq_u8(a, b); }
  // NEON has no byte mask: narrowing each 16-bit lane by four bits gives
  // four bits a position instead, all set where the lane is, so that the
  // first lane of all ones is the lowest set bit over four.
  static std::uint64_t nibbles(vec a) {
    return vget_lane_u64(
        vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(a), 4)), 0);
  }
  static bool every(vec a) { return vminvq_u8(a) == 0xff; }
  static bool any(vec a) { return nibbles(a) != 0; }
  static unsigned first(vec a) { return search::lowest_bit(nibbles(a)) / 4; }
  // A bit a position: each lane kept as its own bit of eight, and each
  // half's lanes added.
  static carry_bits bits(vec a) {
    const vec weights = {1, 2, 4, 8, 16, 32, 64, 128,
                         1, 2, 4, 8, 16, 32, 64, 128};
    const vec kept = vandq_u8(a, weights);
    return vaddv_u8(vget_low_u8(kept)) | vaddv_u8(vget_high_u8(kept)) << 8;
  }
};

}  // namespace
}  // namespace neon

[[gnu::flatten]] scan_result scan_neon(const unsigned char* data,
                                       std::size_t pos, std::size_t end,
                                       scan_mode mode) {
  using vectors = search::byte_lanes<neon::processor>;
  return search::scan_by<vectors>(data, pos, end, mode);
}
#endif
