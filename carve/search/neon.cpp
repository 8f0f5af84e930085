// NEON: sixteen positions a vector. Advanced SIMD is part of every 64-bit
// ARM processor, so it needs no test at run time.

#include "carve/search/scanners.h"

#if QUORVANDELISH_NEON
#include <arm_neon.h>

#include "carve/search/algorithm.h"

namespace neon {
namespace {

// NEON has no byte mask: narrowing each 16-bit lane by four bits gives four
// bits a position instead, all set where the lane is, so that the first
// marked position is the lowest set bit over four.
inline std::uint64_t nibbles(uint8x16_t lanes) {
  return vget_lane_u64(
      vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
}

struct vectors {
  static constexpr std::size_t lanes = 16;
  static constexpr std::size_t round = 64;
  static constexpr int unroll_back = 0;
  static constexpr int unroll_ahead = 0;
  static constexpr int whole_rounds = 0;
  using carry_bits = std::uint64_t;

  static uint8x16_t equal(const unsigned char* at, unsigned char byte) {
    return vceqq_u8(vld1q_u8(at), vdupq_n_u8(byte));
  }
  static uint8x16_t both(uint8x16_t a, uint8x16_t b) { return vandq_u8(a, b); }
  static bool every(uint8x16_t a) { return vminvq_u8(a) == 0xff; }
  static uint8x16_t marked(uint8x16_t a) { return a; }
  static uint8x16_t either(uint8x16_t a, uint8x16_t b) {
    return vorrq_u8(a, b);
  }
  static bool any(uint8x16_t a) { return nibbles(a) != 0; }
  static unsigned first(uint8x16_t a) {
    return search_bits::lowest_bit(nibbles(a)) / 4;
  }
  // A bit a position: each lane of all ones kept as its own bit of eight,
  // and the lanes added in pairs three times over.
  static carry_bits bits_of(uint8x16_t lanes) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128,
                                1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t sums = vandq_u8(lanes, weights);
    sums = vpaddq_u8(sums, sums);
    sums = vpaddq_u8(sums, sums);
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u16(vreinterpretq_u16_u8(sums), 0);
  }
  static carry_bits bits(const unsigned char* at, unsigned char byte) {
    return bits_of(equal(at, byte));
  }

  static uint8x16_t unsettled(const unsigned char* at) {
    return vorrq_u8(equal(at, 'R'),
                    vorrq_u8(vandq_u8(equal(at, 'I'), equal(at - 1, 'R')),
                             vandq_u8(equal(at, 'F'), equal(at - 1, 'I'))));
  }
  // As SSE2's: max(byte, 'E') against the letter min(before - 3, 'I').
  static uint8x16_t unsettled_after_letter(const unsigned char* at) {
    const uint8x16_t next =
        vminq_u8(vsubq_u8(vld1q_u8(at - 1), vdupq_n_u8(3)), vdupq_n_u8('I'));
    return vorrq_u8(equal(at, 'R'),
                    vceqq_u8(vmaxq_u8(vld1q_u8(at), vdupq_n_u8('E')), next));
  }
  static uint8x16_t everywhere() { return vdupq_n_u8(0xff); }
  static carry_bits settling_bits(const unsigned char* at) {
    return bits_of(vmvnq_u8(unsettled(at)));
  }

  // The 'R' lanes XORed; their parity is the count's.
  using r_lanes = uint8x16_t;
  using r_count = uint8x16_t;
  static uint8x16_t with_r(uint8x16_t r, const unsigned char* at) {
    return veorq_u8(r, equal(at, 'R'));
  }
  static uint8x16_t counted(uint8x16_t count, uint8x16_t r) {
    return veorq_u8(count, r);
  }
  static int parity(uint8x16_t count) {
    return vaddvq_u8(vandq_u8(count, vdupq_n_u8(1))) & 1;
  }
};

}  // namespace

[[gnu::flatten]] scan_result scan(const unsigned char* data, std::size_t pos,
                                  std::size_t end, scan_mode mode) {
  return search_algorithm::scan_by<vectors>(data, pos, end, mode);
}

}  // namespace neon
#endif
