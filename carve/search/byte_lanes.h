#pragma once

#include "carve/search/algorithm.h"

// The members of carve/search/vector.h for processors whose compares make
// lanes of all ones (SSE2, AVX2, NEON), from a few instructions of theirs.
// Included, as the algorithm is, where the processor's target is on. `P`
// gives:
//   vec            a register of `lanes` bytes
//   lanes, unroll, carry_bits
//                  as in vector.h
//   load(at), splat(byte)
//   equal, both, either, toggle, lower, higher, minus
//                  per lane: all ones where the bytes are equal, AND, OR,
//                  XOR, unsigned minimum, unsigned maximum, subtraction
//   every(v), any(v)
//                  whether every lane, or any lane, is all ones
//   first(v)       the lowest lane of all ones, where any is
//   bits(v)        carry_bits: bit k set where lane k is all ones

namespace search {
namespace {

template <typename P>
struct byte_lanes : P {
  using vec = typename P::vec;
  using bits_t = typename P::carry_bits;
  static constexpr std::size_t round = 64;

  static vec equal(const unsigned char* at, unsigned char byte) {
    return P::equal(P::load(at), P::splat(byte));
  }
  static vec marked(vec lanes) { return lanes; }
  static bits_t bits(const unsigned char* at, unsigned char byte) {
    return P::bits(equal(at, byte));
  }

  static vec unsettled(const unsigned char* at) {
    return P::either(equal(at, 'R'),
                     P::either(P::both(equal(at, 'I'), equal(at - 1, 'R')),
                               P::both(equal(at, 'F'), equal(at - 1, 'I'))));
  }
  // After a letter the matcher goes on at an 'R', and otherwise only at
  // the letter that comes next in "RIF": min(before - 3, 'I') is 'I' after
  // 'R', 'F' after 'I', and after 'F' it is 'C', which no byte raised to at
  // least 'E' is. Two compares, a max, a min, a subtraction and an OR,
  // where the exact check takes five compares and four logical operations.
  static vec unsettled_after_letter(const unsigned char* at) {
    const vec next =
        P::lower(P::minus(P::load(at - 1), P::splat(3)), P::splat('I'));
    return P::either(equal(at, 'R'),
                     P::equal(P::higher(P::load(at), P::splat('E')), next));
  }
  static vec everywhere() { return P::splat(0xff); }
  static bits_t settling_bits(const unsigned char* at) {
    return P::bits(P::toggle(unsettled(at), everywhere()));
  }

  // A round's 'R' lanes XORed in a vector, then added to a general
  // register, where the 32-bit build has one to spare and no vector one.
  using r_lanes = vec;
  using r_count = unsigned;
  static vec with_r(vec r, const unsigned char* at) {
    return P::toggle(r, equal(at, 'R'));
  }
  static unsigned counted(unsigned count, vec r) { return count ^ P::bits(r); }
  static int parity(unsigned count) { return search::parity_of(count); }
};

}  // namespace
}  // namespace search
