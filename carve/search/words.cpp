// Machine words as vectors, for any processor: 4 positions a word on 32-bit
// builds, 8 on 64-bit ones. For processors without SSE2, which Windows XP
// still runs on.

#include <cstring>

#include "carve/search/algorithm.h"

namespace words {
namespace {

// `marked` and `first` take a word's lowest lane for its earliest position.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the word path reads words little-endian");

using word = std::uintptr_t;
constexpr word ones = ~word{0} / 0xff;
constexpr word highs = ones * 0x80;
constexpr word lows = ones * 0x7f;

word load(const unsigned char* at) {
  word value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A lane holds where its high bit is clear; the low bits say nothing.
enum class verdicts : word {};

// The high bits of a word's lanes as a bit a lane, lane k at bit k: one
// multiply moves lane k's bit, at 8k, to 8 (lanes - 1) + k in the top lane,
// by the term 2^(8 (lanes - 1) - 7k); the other products all fall at other
// places, no two at the same, so nothing carries.
constexpr word lane_spread =
    static_cast<word>(sizeof(word) == 8 ? 0x0102040810204080 : 0x01020408);

word packed(word highs_only) {
  return ((highs_only >> 7) * lane_spread) >> (8 * (sizeof(word) - 1));
}

struct vectors {
  static constexpr std::size_t lanes = sizeof(word);
  // On near misses the filter passes nearly every round, and a branch per
  // word would be mispredicted half of the time.
  static constexpr std::size_t round = 32;
  // Not more: the 32-bit build's few registers hold all it needs so.
  static constexpr int unroll = QUORVANDELISH_ROLLED_PASSES ? 2 : 0;
  using carry_bits = word;

  // A compare's lane holds where it is zero: the compare is an XOR, and two
  // compares both hold where their OR is zero.
  static word equal(const unsigned char* at, unsigned char byte) {
    return load(at) ^ (ones * byte);
  }
  static word both(word a, word b) { return a | b; }
  static bool every(word a) { return a == 0; }
  // The high bit of each lane that may be zero: set for every zero lane,
  // and for none where no lane is zero. A borrow may mark a lane above a
  // zero one; little-endian, that is a later position, never an earlier.
  static word marked(word a) { return (a - ones) & ~a & highs; }
  static word either(word a, word b) { return a | b; }
  static bool any(word a) { return a != 0; }
  static unsigned first(word a) { return search::lowest_bit(a) / 8; }
  // The low seven bits of each lane are XORed with the byte and carried
  // into the high bit, which is then kept only where the lane's own high
  // bit is clear, as it is in the three letters.
  static word bits(const unsigned char* at, unsigned char byte) {
    const word now = load(at);
    return packed(~(((now & lows) ^ (ones * byte)) + lows) & ~now & highs);
  }

  // The compares share their work, as in `bits`; a lane whose own high bit
  // is set, or whose byte before has it, is none of the letters.
  static verdicts unsettled(const unsigned char* at) {
    const word now = load(at), before = load(at - 1);
    const word now_low = now & lows, before_low = before & lows;
    const word not_r = (now_low ^ (ones * 'R')) + lows;
    const word not_ri =
        ((now_low ^ (ones * 'I')) | (before_low ^ (ones * 'R'))) + lows;
    const word not_if =
        ((now_low ^ (ones * 'F')) | (before_low ^ (ones * 'I'))) + lows;
    return verdicts{(not_r & ((not_ri & not_if) | before)) | now};
  }
  // After a letter the matcher goes on at an 'R', and at the pairs "RI"
  // and "IF": (byte ^ 0x3c) + (before ^ 0x42) is 0x85 for both, and for no
  // other byte after a letter (the tests try every one), so one sum and
  // one exact test for zero stand for the two pairs' four compares. No
  // byte is masked to its low seven bits: where the high bits are clear,
  // no lane's sum carries; a byte with its high bit set settles by itself
  // (`| now`), and what its sums carry goes only into later lanes, whose
  // verdicts no longer matter.
  static verdicts unsettled_after_letter(const unsigned char* at) {
    const word now = load(at), before = load(at - 1);
    const word not_r = (now ^ (ones * 'R')) + lows;
    const word pair =
        ((now ^ (ones * 0x3c)) + (before ^ (ones * 0x42))) ^ (ones * 0x85);
    const word not_pair = ((pair & lows) + lows) | pair;
    return verdicts{(not_r & not_pair) | now};
  }
  static verdicts everywhere() { return verdicts{0}; }
  static verdicts both(verdicts a, verdicts b) {
    return verdicts{static_cast<word>(a) | static_cast<word>(b)};
  }
  static bool every(verdicts a) { return (static_cast<word>(a) & highs) == 0; }
  static word settling_bits(const unsigned char* at) {
    return packed(static_cast<word>(unsettled(at)) & highs);
  }

  // Of the three letters only 'R' (0x52) has the bit 0x10 set, so the words
  // XORed together count them.
  using r_lanes = word;
  using r_count = word;
  static word with_r(word r, const unsigned char* at) { return r ^ load(at); }
  static word counted(word count, word r) { return count ^ r; }
  static int parity(word count) {
    return search::parity_of(count & (ones * 0x10));
  }
};

}  // namespace

}  // namespace words

[[gnu::flatten]] scan_result scan_words(const unsigned char* data,
                                        std::size_t pos, std::size_t end,
                                        scan_mode mode) {
  return search::scan_by<words::vectors>(data, pos, end, mode);
}
