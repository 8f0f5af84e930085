#include "carve/signature_search.h"

#include <cstdint>
#include <cstring>

// The vector paths need x86 and a compiler that can build one function for
// a processor the rest of the program does not assume.
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define QUORVANDELISH_X86 1
#include <immintrin.h>
#endif
// Advanced SIMD is part of every 64-bit ARM processor: no test at run time.
#if defined(__aarch64__) && defined(__ARM_NEON)
#define QUORVANDELISH_NEON 1
#include <arm_neon.h>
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

// A machine word's positions at a time. A lane of `ends` is zero where a
// position's first byte is 'R' and its fourth 'F', a quick filter that
// sound data seldom passes; a word that passes it has its two middle bytes
// tested in every lane at once, so that only a whole signature ever leaves
// the word loop, whatever the bytes. For processors without SSE2, which
// Windows XP still runs on.
using word = std::uintptr_t;
constexpr word ones = ~word{0} / 0xff;
constexpr word highs = ones * 0x80;

word load_word(const unsigned char* at) {
  word value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The high bit of each lane that may be zero: set for every zero lane, and
// for none where no lane is zero.
word zero_lanes(word lanes) { return (lanes - ones) & ~lanes & highs; }

// Where a word's positions are 'R' and 'F' three bytes apart: zero lanes.
word ends_at(const unsigned char* at) {
  return (load_word(at) ^ (ones * 'R')) | (load_word(at + 3) ^ (ones * 'F'));
}

// Where they are whole signatures: zero lanes.
word whole_at(const unsigned char* at, word ends) {
  return ends | (load_word(at + 1) ^ (ones * 'I')) |
         (load_word(at + 2) ^ (ones * 'F'));
}

// 32 positions a round, with one branch, as the vector paths take theirs:
// on near misses the filter passes nearly every round, and a branch per
// word would be mispredicted half of the time.
constexpr std::size_t word_stride = 32;

// Whether a position of the round from `at` may hold a signature.
bool passes_filter(const unsigned char* at) {
  word candidates = 0;
  for (std::size_t k = 0; k < word_stride; k += sizeof(word)) {
    candidates |= zero_lanes(ends_at(at + k));
  }
  return candidates != 0;
}

// The first round from `pos` that passes the filter, or the first that
// would read from `end` on.
std::size_t round_that_passes(const unsigned char* data, std::size_t pos,
                              std::size_t end) {
  if (end < word_stride + 3) return pos;
  const std::size_t last = end - word_stride - 3;
  while (pos <= last && !passes_filter(data + pos)) pos += word_stride;
  return pos;
}

// Whether any of the round's positions holds a whole signature. Each word
// is loaded again rather than kept: the 32-bit build has too few registers
// to hold a round.
bool whole_in_round(const unsigned char* at) {
  word found = 0;
  for (std::size_t k = 0; k < word_stride; k += sizeof(word)) {
    found |= zero_lanes(whole_at(at + k, ends_at(at + k)));
  }
  return found != 0;
}

// After a round at `pos` that passed the filter and holds no signature:
// while the round after it passes too, as near misses make them, that
// round and the seven after it are tested whole, those seven without the
// filter. Kept out of line, so that the loop over rounds that do not pass
// keeps its constants in registers. Returns the round that holds a
// signature, `found` set, or the first round left to the filter.
[[gnu::noinline]] std::size_t rounds_after_a_pass(const unsigned char* data,
                                                  std::size_t pos,
                                                  std::size_t end,
                                                  bool& found) {
  constexpr std::size_t stride = word_stride;
  constexpr int whole_rounds = 8;
  for (;;) {
    const std::size_t next = pos + stride;
    if (next + stride + 3 > end) return next;
    if (!passes_filter(data + next)) return next + stride;
    for (int n = 0; n < whole_rounds && pos + 2 * stride + 3 <= end; ++n) {
      pos += stride;
      if (whole_in_round(data + pos)) {
        found = true;
        return pos;
      }
    }
  }
}

std::size_t find_in_words(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
  constexpr std::size_t stride = word_stride;
  for (;;) {
    pos = round_that_passes(data, pos, end);
    if (pos + stride + 3 > end) return find_by_bytes(data, pos, end);
    bool found = whole_in_round(data + pos);
    if (!found) pos = rounds_after_a_pass(data, pos, end, found);
    // Only the round that holds a signature is looked at byte by byte,
    // which finds the first whatever the byte order.
    if (found) return find_by_bytes(data, pos, pos + stride + 3);
  }
}

// The rest of a run of 'R' before `at`, byte by byte, once the wider
// counts have stopped at `from`.
std::size_t r_run_from(const unsigned char* data, std::size_t pos,
                       std::size_t from, std::size_t at) {
  while (from > pos && data[from - 1] == 'R') --from;
  return at - from;
}

std::size_t count_r_in_words(const unsigned char* data, std::size_t pos,
                             std::size_t at) {
  constexpr std::size_t stride = 32;
  std::size_t from = at;
  while (from - pos >= stride) {
    word differ = 0;
    for (std::size_t k = 0; k < stride; k += sizeof(word)) {
      differ |= load_word(data + from - stride + k) ^ (ones * 'R');
    }
    if (differ != 0) break;
    from -= stride;
  }
  return r_run_from(data, pos, from, at);
}

// The matcher's state before a signature, searched back from it (see
// `scan_mode`). The matcher settles (is idle) after every byte but an
// 'R', an 'I' after 'R' and an 'F' after 'I': a match can stand only on
// those, so this is the rule's settling points (any other byte, and the
// pairs "II", "FF", "FI" and "RF"), with the pairs whose first byte is
// not 'R', 'I' or 'F' too, which settle already at that byte. Each form
// gives, for the positions [at, at + width), the lanes that settle, with
// the byte before from at - 1, and the lanes that hold 'R', each lane
// `lane_bits` bits wide, its lowest position lowest.
bool settles_after(const unsigned char* data, std::size_t pos, std::size_t i) {
  const unsigned char byte = data[i];
  // At `pos` the matcher was idle, whatever stands before it.
  const unsigned char before = i > pos ? data[i - 1] : 0;
  return byte != 'R' && !(byte == 'I' && before == 'R') &&
         !(byte == 'F' && before == 'I');
}

template <typename bits>
int parity_of(bits value) {
  for (unsigned shift = sizeof(bits) * 4; shift != 0; shift /= 2) {
    value ^= value >> shift;
  }
  return static_cast<int>(value & 1);
}

template <typename bits>
unsigned lowest_bit(bits value) {
  if constexpr (sizeof(bits) == 8) {
    return static_cast<unsigned>(__builtin_ctzll(value));
  } else {
    return static_cast<unsigned>(__builtin_ctz(value));
  }
}

template <typename bits>
unsigned top_bit(bits value) {
  if constexpr (sizeof(bits) == 8) {
    return 63 - static_cast<unsigned>(__builtin_clzll(value));
  } else {
    return 31 - static_cast<unsigned>(__builtin_clz(value));
  }
}

template <typename bits>
struct lanes_of {
  bits settles;
  bits r;
};

// The matcher's run since its last settling point, as far as a scan has
// looked: up to `at`, begun at `since`, `r_parity` the parity of its 'R'.
struct run_so_far {
  std::size_t at;
  std::size_t since;
  int r_parity;
};

// A run searched back from its end no further than where the scan knew the
// run before (`known.at`), joined to what it knew there: a search that
// reached that point found no settling point on the way.
run_so_far joined(const run_so_far& known, const run_so_far& back) {
  if (back.since != known.at) return back;
  return {back.at, known.since, known.r_parity ^ back.r_parity};
}

// The matcher's state at the end of a run: within a match exactly where the
// run holds an odd number of 'R', a match that began at the last 'R', at
// most three bytes back.
int state_after(const unsigned char* data, const run_so_far& run) {
  if (run.r_parity == 0) return 0;
  std::size_t last_r = run.at - 1;
  while (data[last_r] != 'R') --last_r;
  return static_cast<int>(run.at - last_r);
}

// What a search back found: the run, and how many 'R' stand directly
// before its end.
struct searched_back {
  run_so_far run;
  std::size_t r_run;
};

// Back from `from` by rounds of the form's `pass_width` positions with one
// branch, while no lane settles, none before `pos` and none whose byte
// before is outside the block; returns where it stopped, the parity of the
// 'R' passed added to `r_parity`. Each form's `unsettled_round` judges a
// round and, where nothing settles, XORs its 'R' into the count.
template <typename form>
std::size_t pass_unsettled(const unsigned char* data, std::size_t pos,
                           std::size_t from, int& r_parity) {
  constexpr std::size_t width = form::pass_width;
  typename form::r_lanes r_seen{};
  while (from - pos >= width && from > width) {
    if (!form::unsettled_round(data + from - width, r_seen)) break;
    from -= width;
  }
  r_parity ^= form::parity(r_seen);
  return from;
}

// The same forward from `from`, no further than `end`, for the forward
// carry: the byte before `from` is read and is known not to settle the
// matcher, which the word form's `unsettled_round_ahead` relies on.
template <typename form>
std::size_t pass_unsettled_ahead(const unsigned char* data, std::size_t from,
                                 std::size_t end, int& r_parity) {
  constexpr std::size_t width = form::pass_width;
  typename form::r_lanes r_seen{};
  while (end - from >= width) {
    if (!form::unsettled_round_ahead(data + from, r_seen)) break;
    from += width;
  }
  r_parity ^= form::parity(r_seen);
  return from;
}

// Back from `at`, one form's width at a time, to the last point where the
// matcher settles, no further than `bound`, counting the 'R' after it.
// Lanes before `bound` do not count. The lane at `bound` is judged with the
// byte before it; where `bound` is `pos`, the matcher was idle there all
// the same, but that can only take an 'I' or an 'F' at `pos` for
// unsettled, which changes no count. Only where a width would start before
// the block, in its first bytes, is the rest looked at byte by byte.
//
// Two quicker steps come first: the run of 'R' directly before `at` is
// counted, as fast as the finder searches, and then whole rounds in which
// no lane settles are passed over, their 'R' counted in vectors. Only the
// round that holds the last settling point is looked at lane by lane.
template <typename form>
searched_back run_before(const unsigned char* data, std::size_t pos,
                         std::size_t bound, std::size_t at) {
  using bits = decltype(form::lanes(data).r);
  constexpr std::size_t width = form::width;
  constexpr std::size_t lane_bits = sizeof(bits) * 8 / width;
  if (at == bound) return {{at, bound, 0}, 0};
  // Most signatures follow a byte that settles the matcher by itself.
  if (settles_after(data, pos, at - 1)) return {{at, at, 0}, 0};
  const std::size_t run = form::count_r(data, bound, at);
  int r_parity = static_cast<int>(run & 1);
  std::size_t from = pass_unsettled<form>(data, bound, at - run, r_parity);
  bits r_seen = static_cast<bits>(r_parity);  // 'R' lanes XORed: their
                                              // parity is the count's
  std::size_t since = bound;
  while (from > bound) {
    if (from <= width) {
      int r_count = parity_of(r_seen);
      for (; from > bound && !settles_after(data, pos, from - 1); --from) {
        r_count ^= data[from - 1] == 'R';
      }
      r_seen = static_cast<bits>(r_count);
      since = from;
      break;
    }
    const std::size_t base = from - width;
    lanes_of<bits> lanes = form::lanes(data + base);
    if (base < bound) {
      const bits inside =
          static_cast<bits>(~bits{0} << ((bound - base) * lane_bits));
      lanes.settles &= inside;
      lanes.r &= inside;
    }
    if (lanes.settles != 0) {
      const std::size_t last = top_bit(lanes.settles) / lane_bits;
      const std::size_t after = (last + 1) * lane_bits;
      if (after < sizeof(bits) * 8)
        r_seen ^= static_cast<bits>(lanes.r >> after);
      since = base + last + 1;
      break;
    }
    r_seen ^= lanes.r;
    from = base;
  }
  return {{at, since, parity_of(r_seen)}, run};
}

// The masks of a round of the forward carry: bit k for the round's byte k,
// in a round as wide as the form's `carry_bits` has bits.
template <typename bits>
struct round_bits {
  bits r;
  bits i;
  bits f;
};

// The search forward that carries the run along: every round of as many
// positions as the form's `carry_bits` has bits is classified once, each
// byte as 'R', 'I' or 'F', and both the settling points and the whole
// signatures come from those masks, the bytes before each from the masks
// shifted, with the last bits of the round before. A round finds the
// signatures that end in it. The run's 'R' are kept as a mask XORed round
// after round, whose parity is the count's. After each round that the run
// outlasts, the rounds that follow in which nothing settles are passed
// (`pass_unsettled_ahead`); only the round that stops the pass is read a
// second time, to be classified. A round that ends on a settling byte
// leaves nothing to carry, so the rest goes to the form's search forward,
// as in the other mode.
// Returns the first whole signature or `end`, with `known` carried up to
// it, or to where the rounds stopped: the bytes after are left to the
// search back.
template <typename form>
std::size_t carry_forward(const unsigned char* data, std::size_t pos,
                          std::size_t end, run_so_far& known) {
  using carry_bits = typename form::carry_bits;
  constexpr std::size_t width = sizeof(carry_bits) * 8;
  constexpr unsigned top = width - 1;
  std::size_t base = pos;
  std::size_t since = pos;
  carry_bits r_seen = 0;
  // From the round before: whether its last byte is an 'R', an 'I', and
  // the last bits of its "RI" and "IF" pairs, each pair at its second byte.
  // None at `pos`, where the matcher was idle whatever stands before it.
  carry_bits r_last = 0;
  carry_bits i_last = 0;
  carry_bits ri_last = 0;
  carry_bits if_last = 0;
  for (; base + width <= end; base += width) {
    const round_bits<carry_bits> now = form::classify(data + base);
    const carry_bits ri = now.i & (now.r << 1 | r_last);
    const carry_bits if_pairs = now.f & (now.i << 1 | i_last);
    // "RIFF" ends where an "IF" pair's 'F' is followed by an 'F', two
    // bytes after an "RI" pair's 'I'.
    const carry_bits ends =
        now.f & (if_pairs << 1 | if_last) & (ri << 2 | ri_last);
    carry_bits settles = ~(now.r | ri | if_pairs);
    if ((ends | settles) != 0) {
      if (ends == 0 && settles >> top != 0) {
        known = {base + width, base + width, 0};
        return form::find(data, base + width, end);
      }
      carry_bits r = now.r;
      if (ends != 0) {
        const unsigned last_byte = lowest_bit(ends);
        const std::size_t at = base + last_byte - 3;
        // Its 'R', 'I' and 'F' settle nothing, so a signature begun in the
        // round before leaves the run as it was there, without that 'R'.
        if (last_byte < 3) {
          known = {at, since, parity_of(r_seen) ^ 1};
          return at;
        }
        const carry_bits below = (carry_bits{1} << (last_byte - 3)) - 1;
        settles &= below;
        r &= below;
        if (settles != 0) {
          const unsigned last = top_bit(settles);
          since = base + last + 1;
          r_seen = r >> last >> 1;
        } else {
          r_seen ^= r;
        }
        known = {at, since, parity_of(r_seen)};
        return at;
      }
      const unsigned last = top_bit(settles);
      since = base + last + 1;
      r_seen = r >> last >> 1;
    } else {
      r_seen ^= now.r;
    }
    // The run goes on past the round. The rounds after it in which nothing
    // settles are passed as the search back passes them, in the form's
    // widest registers, and the last bits are then taken from the bytes.
    int r_parity = 0;
    const std::size_t next =
        pass_unsettled_ahead<form>(data, base + width, end, r_parity);
    if (next != base + width) {
      r_seen ^= static_cast<carry_bits>(r_parity);
      const unsigned char* last = data + next;
      r_last = last[-1] == 'R';
      i_last = last[-1] == 'I';
      ri_last =
          static_cast<carry_bits>((last[-3] == 'R' && last[-2] == 'I') |
                                  ((last[-2] == 'R' && last[-1] == 'I') << 1));
      if_last = last[-2] == 'I' && last[-1] == 'F';
      base = next - width;
      continue;
    }
    r_last = now.r >> top;
    i_last = now.i >> top;
    ri_last = ri >> (top - 1);
    if_last = if_pairs >> top;
  }
  // A signature may still end in the bytes left, begun in the last round.
  const std::size_t at = find_by_bytes(data, base > pos ? base - 3 : pos, end);
  known = at < base ? run_so_far{at, since, parity_of(r_seen) ^ 1}
                    : run_so_far{base, since, parity_of(r_seen)};
  return at;
}

// The scan of one form: the first whole signature and the matcher's state
// there, in either mode. A long run turns the next scan to the forward
// carry, unless the search back counted it as a plain run of 'R', which it
// does at the finder's speed; a short one turns it back.
template <typename form>
scan_result scan_by(const unsigned char* data, std::size_t pos, std::size_t end,
                    scan_mode mode) {
  run_so_far known{pos, pos, 0};
  const std::size_t at = mode == scan_mode::carry_forward
                             ? carry_forward<form>(data, pos, end, known)
                             : form::find(data, pos, end);
  const searched_back back = run_before<form>(data, pos, known.at, at);
  const run_so_far run = joined(known, back.run);
  const bool long_run_ahead =
      at - run.since >= long_unsettled_run && at - back.r_run > run.since;
  return {at, state_after(data, run),
          long_run_ahead ? scan_mode::carry_forward : scan_mode::search_back};
}

// A word's lanes judged for `settles_after`, with the bytes before them in
// `before`, as high bits: `settles` where a lane is not an 'R', nor an 'I'
// after 'R', nor an 'F' after 'I'; `not_r` where it is not an 'R'. The
// compares share their work: each lane's low seven bits are XORed with the
// letters and carried into the high bit, and a lane whose own high bit is
// set, or whose byte before has it, is none of the letters.
struct judged_lanes {
  word settles;
  word not_r;
};

judged_lanes judged(word now, word before) {
  constexpr word lows = ones * 0x7f;
  const word now_low = now & lows;
  const word before_low = before & lows;
  const word not_r = (now_low ^ (ones * 'R')) + lows;
  const word not_ri =
      ((now_low ^ (ones * 'I')) | (before_low ^ (ones * 'R'))) + lows;
  const word not_if =
      ((now_low ^ (ones * 'F')) | (before_low ^ (ones * 'I'))) + lows;
  return {((not_r & ((not_ri & not_if) | before)) | now) & highs,
          (not_r | now) & highs};
}

// The 'R' of rounds in which nothing settles, whose bytes are all 'R', 'I'
// and 'F': of the three letters only 'R' (0x52) has the bit 0x10 set, so
// the words XORed together count them.
int r_parity_of_letters(word bytes) { return parity_of(bytes & (ones * 0x10)); }

// Whether no lane of the 32 positions from `base` settles, the byte before
// `base` read too; if none does, the round's words are XORed into `bytes`.
bool unsettled_round_words(const unsigned char* base, word& bytes) {
  word settling = 0;
  word round_bytes = 0;
  for (std::size_t k = 0; k < 32; k += sizeof(word)) {
    const word now = load_word(base + k);
    settling |= judged(now, load_word(base + k - 1)).settles;
    round_bytes ^= now;
  }
  if (settling != 0) return false;
  bytes ^= round_bytes;
  return true;
}

// As `unsettled_round_words`, for the forward carry only, where the byte
// before `base` is known not to settle the matcher, and so is a letter.
// Then the first byte of the round that settles it, if any, follows a
// letter, and a lane need only be judged exactly where its byte before is
// one. There the matcher goes on at an 'R', and at the pairs "RI" and
// "IF": (byte ^ 0x3c) + (before ^ 0x42) is 0x85 for both, and for no other
// byte after a letter (the tests try every one), so one sum and one exact
// test for zero stand for the two pairs' four compares. No byte is masked
// to its low seven bits first: where the bytes have their high bits clear,
// no lane's sum carries and every compare is exact; a byte with its high
// bit set settles the round by itself (`| now`), and the sums it throws
// off carry only into the lanes after it, whose verdict no longer
// matters. The loop is unrolled twice, not more, which keeps all it needs
// in the 32-bit build's few registers.
bool unsettled_round_ahead_words(const unsigned char* base, word& bytes) {
  constexpr word lows = ones * 0x7f;
  word settling = 0;
  word round_bytes = 0;
#pragma GCC unroll 2
  for (std::size_t k = 0; k < 32; k += sizeof(word)) {
    const word now = load_word(base + k);
    const word before = load_word(base + k - 1);
    const word not_r = (now ^ (ones * 'R')) + lows;
    const word pair =
        ((now ^ (ones * 0x3c)) + (before ^ (ones * 0x42))) ^ (ones * 0x85);
    const word not_pair = ((pair & lows) + lows) | pair;
    settling |= (not_r & not_pair) | now;
    round_bytes ^= now;
  }
  if ((settling & highs) != 0) return false;
  bytes ^= round_bytes;
  return true;
}

// The high bits of a word's lanes as a bit a lane, lane k at bit k: one
// multiply moves lane k's bit, at 8k, to 8 (lanes - 1) + k in the top
// lane, by the term 2^(8 (lanes - 1) - 7k); the other products all fall
// at other places, no two at the same, so nothing carries.
constexpr word lane_spread() {
  word spread = 0;
  for (unsigned k = 0; k < sizeof(word); ++k) {
    spread |= word{1} << (8 * (sizeof(word) - 1) - 7 * k);
  }
  return spread;
}

word packed_lanes(word highs_only) {
  return ((highs_only >> 7) * lane_spread()) >> (8 * (sizeof(word) - 1));
}

struct word_form {
  static constexpr std::size_t width = sizeof(word);
  using carry_bits = word;
  static std::size_t find(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
    return find_in_words(data, pos, end);
  }
  // Three compares share their work: the low seven bits of each lane are
  // XORed with the byte and carried into the high bit, which is then kept
  // only where the lane's own high bit is clear (the three bytes' are).
  static round_bits<carry_bits> classify(const unsigned char* at) {
    constexpr word lows = ones * 0x7f;
    round_bits<carry_bits> out{0, 0, 0};
    for (std::size_t k = 0; k < sizeof(carry_bits) * 8; k += sizeof(word)) {
      const word now = load_word(at + k);
      const word low_bits = now & lows;
      const word high_clear = ~now & highs;
      const auto equal = [&](unsigned char byte) {
        return static_cast<carry_bits>(packed_lanes(
                   ~((low_bits ^ (ones * byte)) + lows) & high_clear))
               << k;
      };
      out.r |= equal('R');
      out.i |= equal('I');
      out.f |= equal('F');
    }
    return out;
  }
  static std::size_t count_r(const unsigned char* data, std::size_t pos,
                             std::size_t at) {
    return count_r_in_words(data, pos, at);
  }
  static constexpr std::size_t pass_width = 32;
  using r_lanes = word;
  static bool unsettled_round(const unsigned char* base, word& bytes) {
    return unsettled_round_words(base, bytes);
  }
  static bool unsettled_round_ahead(const unsigned char* base, word& bytes) {
    return unsettled_round_ahead_words(base, bytes);
  }
  static int parity(word bytes) { return r_parity_of_letters(bytes); }
  static lanes_of<word> lanes(const unsigned char* at) {
    const word now = load_word(at);
    const judged_lanes lanes = judged(now, load_word(at - 1));
    return {lanes.settles, lanes.not_r ^ highs};
  }
};

[[gnu::flatten]] scan_result scan_words(const unsigned char* data,
                                        std::size_t pos, std::size_t end,
                                        scan_mode mode) {
  return scan_by<word_form>(data, pos, end, mode);
}

#if QUORVANDELISH_X86
// Each vector path compares the first and the fourth byte of every position
// at once, and tests a round of 64 positions with one branch: sound data
// seldom passes it. A round that does has its two middle bytes compared
// too, so only whole signatures reach the bit scan and the cost of a round
// stays the same whatever the bytes: a round full of near misses ('R' and
// 'F' three bytes apart) costs two more compares a position, never a
// branch per candidate.

// Where a position's first byte is 'R' and its fourth 'F', as lanes of all
// ones; and where its second is 'I' and its third 'F'.
[[gnu::target("sse2")]] inline __m128i ends_sse2(const unsigned char* at) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i fourth =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 3));
  return _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('R')),
                       _mm_cmpeq_epi8(fourth, _mm_set1_epi8('F')));
}

[[gnu::target("sse2")]] inline __m128i middles_sse2(const unsigned char* at) {
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  const __m128i third =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
  return _mm_and_si128(_mm_cmpeq_epi8(second, _mm_set1_epi8('I')),
                       _mm_cmpeq_epi8(third, _mm_set1_epi8('F')));
}

[[gnu::target("avx2")]] inline __m256i ends_avx2(const unsigned char* at) {
  const __m256i first =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i fourth =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
  return _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('R')),
                          _mm256_cmpeq_epi8(fourth, _mm256_set1_epi8('F')));
}

[[gnu::target("avx2")]] inline __m256i middles_avx2(const unsigned char* at) {
  const __m256i second =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  const __m256i third =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
  return _mm256_and_si256(_mm256_cmpeq_epi8(second, _mm256_set1_epi8('I')),
                          _mm256_cmpeq_epi8(third, _mm256_set1_epi8('F')));
}

std::size_t first_of(std::size_t pos, std::uint64_t bits) {
  return pos + static_cast<std::size_t>(__builtin_ctzll(bits));
}

[[gnu::target("sse2")]] inline std::uint64_t mask_sse2(__m128i lanes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
}

[[gnu::target("avx2")]] inline std::uint64_t mask_avx2(__m256i lanes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

// The whole signatures among a round's 64 positions, bit k for position k:
// made again from the bytes, only in the round that holds one, so that the
// round before it keeps fewer registers.
[[gnu::target("sse2")]] std::uint64_t whole_bits_sse2(const unsigned char* at) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    bits |= mask_sse2(_mm_and_si128(ends_sse2(at + 16 * k),
                                    middles_sse2(at + 16 * k)))
            << (16 * k);
  }
  return bits;
}

[[gnu::target("avx2")]] std::uint64_t whole_bits_avx2(const unsigned char* at) {
  return mask_avx2(_mm256_and_si256(ends_avx2(at), middles_avx2(at))) |
         mask_avx2(_mm256_and_si256(ends_avx2(at + 32), middles_avx2(at + 32)))
             << 32;
}

[[gnu::target("sse2")]] std::size_t find_sse2(const unsigned char* data,
                                              std::size_t pos,
                                              std::size_t end) {
  constexpr std::size_t stride = 64;
  while (pos + stride + 3 <= end) {
    const unsigned char* at = data + pos;
    const __m128i a = ends_sse2(at);
    const __m128i b = ends_sse2(at + 16);
    const __m128i c = ends_sse2(at + 32);
    const __m128i d = ends_sse2(at + 48);
    if (mask_sse2(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      const __m128i whole =
          _mm_or_si128(_mm_or_si128(_mm_and_si128(a, middles_sse2(at)),
                                    _mm_and_si128(b, middles_sse2(at + 16))),
                       _mm_or_si128(_mm_and_si128(c, middles_sse2(at + 32)),
                                    _mm_and_si128(d, middles_sse2(at + 48))));
      if (mask_sse2(whole) != 0) return first_of(pos, whole_bits_sse2(at));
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
    const __m256i a = ends_avx2(at);
    const __m256i b = ends_avx2(at + 32);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any) == 0) {
      const __m256i whole =
          _mm256_or_si256(_mm256_and_si256(a, middles_avx2(at)),
                          _mm256_and_si256(b, middles_avx2(at + 32)));
      if (_mm256_testz_si256(whole, whole) == 0) {
        return first_of(pos, whole_bits_avx2(at));
      }
    }
    pos += stride;
  }
  return find_by_bytes(data, pos, end);
}

[[gnu::target("sse2")]] inline __m128i equal_sse2(const unsigned char* at,
                                                  char byte) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                        _mm_set1_epi8(byte));
}

[[gnu::target("avx2")]] inline __m256i equal_avx2(const unsigned char* at,
                                                  char byte) {
  return _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
      _mm256_set1_epi8(byte));
}

[[gnu::target("sse2")]] std::size_t count_r_sse2(const unsigned char* data,
                                                 std::size_t pos,
                                                 std::size_t at) {
  constexpr std::size_t stride = 64;
  std::size_t from = at;
  while (from - pos >= stride) {
    const unsigned char* block = data + from - stride;
    const __m128i all = _mm_and_si128(
        _mm_and_si128(equal_sse2(block, 'R'), equal_sse2(block + 16, 'R')),
        _mm_and_si128(equal_sse2(block + 32, 'R'),
                      equal_sse2(block + 48, 'R')));
    if (_mm_movemask_epi8(all) != 0xffff) break;
    from -= stride;
  }
  return r_run_from(data, pos, from, at);
}

[[gnu::target("avx2")]] std::size_t count_r_avx2(const unsigned char* data,
                                                 std::size_t pos,
                                                 std::size_t at) {
  constexpr std::size_t stride = 64;
  std::size_t from = at;
  while (from - pos >= stride) {
    const unsigned char* block = data + from - stride;
    const __m256i a = equal_avx2(block, 'R');
    const __m256i b = equal_avx2(block + 32, 'R');
    if (_mm256_movemask_epi8(_mm256_and_si256(a, b)) != -1) break;
    from -= stride;
  }
  return r_run_from(data, pos, from, at);
}
// The forms of the vector paths: 64 positions, a bit each (see
// `state_before`).

// Where no lane of 16 settles: an 'R' (lanes `r`), an 'I' after 'R' or an
// 'F' after 'I'.
[[gnu::target("sse2")]] inline __m128i unsettled_sse2(const unsigned char* at,
                                                      __m128i r) {
  return _mm_or_si128(
      r, _mm_or_si128(
             _mm_and_si128(equal_sse2(at, 'I'), equal_sse2(at - 1, 'R')),
             _mm_and_si128(equal_sse2(at, 'F'), equal_sse2(at - 1, 'I'))));
}

// The 32-bit build has eight vector registers: there the loop over a
// round's vectors is kept rolled, which spills none of them where the
// unrolled loop spills several; the 64-bit build's sixteen hold it
// unrolled, which runs faster there.
constexpr int vector_round_unroll = sizeof(void*) == 4 ? 1 : 4;

// Whether no lane of the 64 positions from `base` settles, by the lane
// check `unsettled` (the byte before `base` read too); if none does, the
// mask of their 'R' lanes, XORed together, is XORed into `r_seen`: a
// general register, where the 32-bit build has one to spare and no vector
// register.
template <__m128i (*unsettled)(const unsigned char*, __m128i)>
[[gnu::target("sse2")]] inline bool unsettled_round_of_sse2(
    const unsigned char* base, unsigned& r_seen) {
  __m128i r_round = equal_sse2(base, 'R');
  __m128i all = unsettled(base, r_round);
#pragma GCC unroll vector_round_unroll
  for (int k = 1; k < 4; ++k) {
    const __m128i r = equal_sse2(base + 16 * k, 'R');
    all = _mm_and_si128(all, unsettled(base + 16 * k, r));
    r_round = _mm_xor_si128(r_round, r);
  }
  if (_mm_movemask_epi8(all) != 0xffff) return false;
  r_seen ^= static_cast<unsigned>(_mm_movemask_epi8(r_round));
  return true;
}

// As `unsettled_sse2`, for the forward carry only, where the byte before
// the round is known not to settle the matcher (see
// `unsettled_round_ahead_words`): the first byte of the round that settles
// it, if any, then follows a letter, so each lane need only be judged
// exactly after a letter. There, besides an 'R', the matcher takes only the
// letter that comes next in "RIF": min(before - 3, 'I') is 'I' after 'R'
// and 'F' after 'I', and after 'F' it is 'C', which no byte raised to at
// least 'E' is; so a lane goes on where it is an 'R' or where max(byte,
// 'E') is that letter. Two compares, a max, a min, a subtraction and an OR,
// where the exact check takes five compares and four logical operations.
[[gnu::target("sse2")]] inline __m128i unsettled_after_letter_sse2(
    const unsigned char* at, __m128i r) {
  const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i before =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
  const __m128i next =
      _mm_min_epu8(_mm_sub_epi8(before, _mm_set1_epi8(3)), _mm_set1_epi8('I'));
  return _mm_or_si128(
      r, _mm_cmpeq_epi8(_mm_max_epu8(now, _mm_set1_epi8('E')), next));
}

struct sse2_form {
  static constexpr std::size_t width = 64;
  using carry_bits = std::uintptr_t;
  [[gnu::target("sse2")]] static std::size_t find(const unsigned char* data,
                                                  std::size_t pos,
                                                  std::size_t end) {
    return find_sse2(data, pos, end);
  }
  [[gnu::target("sse2")]] static round_bits<carry_bits> classify(
      const unsigned char* at) {
    round_bits<carry_bits> out{0, 0, 0};
    for (std::size_t k = 0; k < sizeof(carry_bits) * 8; k += 16) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
      out.r |= static_cast<carry_bits>(
                   mask_sse2(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('R'))))
               << k;
      out.i |= static_cast<carry_bits>(
                   mask_sse2(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('I'))))
               << k;
      out.f |= static_cast<carry_bits>(
                   mask_sse2(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('F'))))
               << k;
    }
    return out;
  }
  [[gnu::target("sse2")]] static std::size_t count_r(const unsigned char* data,
                                                     std::size_t pos,
                                                     std::size_t at) {
    return count_r_sse2(data, pos, at);
  }
  static constexpr std::size_t pass_width = 64;
  using r_lanes = unsigned;
  [[gnu::target("sse2")]] static bool unsettled_round(const unsigned char* base,
                                                      unsigned& r_seen) {
    return unsettled_round_of_sse2<unsettled_sse2>(base, r_seen);
  }
  [[gnu::target("sse2")]] static bool unsettled_round_ahead(
      const unsigned char* base, unsigned& r_seen) {
    return unsettled_round_of_sse2<unsettled_after_letter_sse2>(base, r_seen);
  }
  static int parity(unsigned r_seen) { return parity_of(r_seen); }
  [[gnu::target("sse2")]] static lanes_of<std::uint64_t> lanes(
      const unsigned char* at) {
    lanes_of<std::uint64_t> out{0, 0};
    for (int k = 0; k < 4; ++k) {
      const __m128i r = equal_sse2(at + 16 * k, 'R');
      out.settles |= (~mask_sse2(unsettled_sse2(at + 16 * k, r)) & 0xffff)
                     << (16 * k);
      out.r |= mask_sse2(r) << (16 * k);
    }
    return out;
  }
};

[[gnu::target("avx2")]] inline __m256i unsettled_avx2(const unsigned char* at,
                                                      __m256i r) {
  return _mm256_or_si256(
      r, _mm256_or_si256(
             _mm256_and_si256(equal_avx2(at, 'I'), equal_avx2(at - 1, 'R')),
             _mm256_and_si256(equal_avx2(at, 'F'), equal_avx2(at - 1, 'I'))));
}

template <__m256i (*unsettled)(const unsigned char*, __m256i)>
[[gnu::target("avx2")]] inline bool unsettled_round_of_avx2(
    const unsigned char* base, unsigned& r_seen) {
  const __m256i low_r = equal_avx2(base, 'R');
  const __m256i high_r = equal_avx2(base + 32, 'R');
  const __m256i all =
      _mm256_and_si256(unsettled(base, low_r), unsettled(base + 32, high_r));
  if (_mm256_movemask_epi8(all) != -1) return false;
  r_seen ^= static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_xor_si256(low_r, high_r)));
  return true;
}

// As `unsettled_after_letter_sse2`, 32 lanes at a time.
[[gnu::target("avx2")]] inline __m256i unsettled_after_letter_avx2(
    const unsigned char* at, __m256i r) {
  const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i next = _mm256_min_epu8(
      _mm256_sub_epi8(before, _mm256_set1_epi8(3)), _mm256_set1_epi8('I'));
  return _mm256_or_si256(
      r, _mm256_cmpeq_epi8(_mm256_max_epu8(now, _mm256_set1_epi8('E')), next));
}

struct avx2_form {
  static constexpr std::size_t width = 64;
  // Rounds of 64 even on the 32-bit build, where its mask pairs cost less
  // than a second round's logic.
  using carry_bits = std::uint64_t;
  [[gnu::target("avx2")]] static std::size_t find(const unsigned char* data,
                                                  std::size_t pos,
                                                  std::size_t end) {
    return find_avx2(data, pos, end);
  }
  [[gnu::target("avx2")]] static round_bits<carry_bits> classify(
      const unsigned char* at) {
    round_bits<carry_bits> out{0, 0, 0};
    for (std::size_t k = 0; k < sizeof(carry_bits) * 8; k += 32) {
      const __m256i bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
      out.r |= static_cast<carry_bits>(
                   mask_avx2(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('R'))))
               << k;
      out.i |= static_cast<carry_bits>(
                   mask_avx2(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('I'))))
               << k;
      out.f |= static_cast<carry_bits>(
                   mask_avx2(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('F'))))
               << k;
    }
    return out;
  }
  [[gnu::target("avx2")]] static std::size_t count_r(const unsigned char* data,
                                                     std::size_t pos,
                                                     std::size_t at) {
    return count_r_avx2(data, pos, at);
  }
  static constexpr std::size_t pass_width = 64;
  using r_lanes = unsigned;
  [[gnu::target("avx2")]] static bool unsettled_round(const unsigned char* base,
                                                      unsigned& r_seen) {
    return unsettled_round_of_avx2<unsettled_avx2>(base, r_seen);
  }
  [[gnu::target("avx2")]] static bool unsettled_round_ahead(
      const unsigned char* base, unsigned& r_seen) {
    return unsettled_round_of_avx2<unsettled_after_letter_avx2>(base, r_seen);
  }
  static int parity(unsigned r_seen) { return parity_of(r_seen); }
  [[gnu::target("avx2")]] static lanes_of<std::uint64_t> lanes(
      const unsigned char* at) {
    lanes_of<std::uint64_t> out{0, 0};
    for (int k = 0; k < 2; ++k) {
      const __m256i r = equal_avx2(at + 32 * k, 'R');
      out.settles |= (~mask_avx2(unsettled_avx2(at + 32 * k, r)) & 0xffffffff)
                     << (32 * k);
      out.r |= mask_avx2(r) << (32 * k);
    }
    return out;
  }
};

[[gnu::target("sse2"), gnu::flatten]] scan_result scan_sse2(
    const unsigned char* data, std::size_t pos, std::size_t end,
    scan_mode mode) {
  return scan_by<sse2_form>(data, pos, end, mode);
}

[[gnu::target("avx2"), gnu::flatten]] scan_result scan_avx2(
    const unsigned char* data, std::size_t pos, std::size_t end,
    scan_mode mode) {
  return scan_by<avx2_form>(data, pos, end, mode);
}
#endif

#if QUORVANDELISH_NEON
// The NEON path, as the SSE2 one: rounds of 64 positions with one branch,
// the first and fourth byte compared at once and the middle two only in a
// round that passes. NEON has no byte mask; narrowing each 16-bit lane by
// four bits gives one of four bits a position instead, all set where the
// lane is, so that the first set position is the lowest set bit over four.

inline uint8x16_t equal_neon(const unsigned char* at, unsigned char byte) {
  return vceqq_u8(vld1q_u8(at), vdupq_n_u8(byte));
}

// Where a position's first byte is 'R' and its fourth 'F', as lanes of all
// ones; and where its second is 'I' and its third 'F'.
inline uint8x16_t ends_neon(const unsigned char* at) {
  return vandq_u8(equal_neon(at, 'R'), equal_neon(at + 3, 'F'));
}

inline uint8x16_t middles_neon(const unsigned char* at) {
  return vandq_u8(equal_neon(at + 1, 'I'), equal_neon(at + 2, 'F'));
}

// Four bits a position, position k at bits 4k to 4k + 3.
inline std::uint64_t nibbles_neon(uint8x16_t lanes) {
  return vget_lane_u64(
      vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
}

// The first whole signature of a round that holds one, made again from the
// bytes, as the x86 paths do.
std::size_t first_whole_neon(const unsigned char* data, std::size_t pos) {
  for (std::size_t k = 0;; k += 16) {
    const std::uint64_t bits = nibbles_neon(
        vandq_u8(ends_neon(data + pos + k), middles_neon(data + pos + k)));
    if (bits != 0) {
      return pos + k + static_cast<std::size_t>(__builtin_ctzll(bits)) / 4;
    }
  }
}

std::size_t find_neon(const unsigned char* data, std::size_t pos,
                      std::size_t end) {
  constexpr std::size_t stride = 64;
  while (pos + stride + 3 <= end) {
    const unsigned char* at = data + pos;
    const uint8x16_t a = ends_neon(at);
    const uint8x16_t b = ends_neon(at + 16);
    const uint8x16_t c = ends_neon(at + 32);
    const uint8x16_t d = ends_neon(at + 48);
    if (nibbles_neon(vorrq_u8(vorrq_u8(a, b), vorrq_u8(c, d))) != 0) {
      const uint8x16_t whole =
          vorrq_u8(vorrq_u8(vandq_u8(a, middles_neon(at)),
                            vandq_u8(b, middles_neon(at + 16))),
                   vorrq_u8(vandq_u8(c, middles_neon(at + 32)),
                            vandq_u8(d, middles_neon(at + 48))));
      if (nibbles_neon(whole) != 0) return first_whole_neon(data, pos);
    }
    pos += stride;
  }
  return find_by_bytes(data, pos, end);
}

std::size_t count_r_neon(const unsigned char* data, std::size_t pos,
                         std::size_t at) {
  constexpr std::size_t stride = 64;
  std::size_t from = at;
  while (from - pos >= stride) {
    const unsigned char* block = data + from - stride;
    const uint8x16_t all = vandq_u8(
        vandq_u8(equal_neon(block, 'R'), equal_neon(block + 16, 'R')),
        vandq_u8(equal_neon(block + 32, 'R'), equal_neon(block + 48, 'R')));
    if (vminvq_u8(all) != 0xff) break;
    from -= stride;
  }
  return r_run_from(data, pos, from, at);
}

// Where no lane of 16 settles: an 'R' (lanes `r`), an 'I' after 'R' or an
// 'F' after 'I'.
inline uint8x16_t unsettled_neon(const unsigned char* at, uint8x16_t r) {
  return vorrq_u8(
      r, vorrq_u8(vandq_u8(equal_neon(at, 'I'), equal_neon(at - 1, 'R')),
                  vandq_u8(equal_neon(at, 'F'), equal_neon(at - 1, 'I'))));
}

template <uint8x16_t (*unsettled)(const unsigned char*, uint8x16_t)>
inline bool unsettled_round_of_neon(const unsigned char* base,
                                    uint8x16_t& r_seen) {
  uint8x16_t r_round = equal_neon(base, 'R');
  uint8x16_t all = unsettled(base, r_round);
  for (int k = 1; k < 4; ++k) {
    const uint8x16_t r = equal_neon(base + 16 * k, 'R');
    all = vandq_u8(all, unsettled(base + 16 * k, r));
    r_round = veorq_u8(r_round, r);
  }
  if (vminvq_u8(all) != 0xff) return false;
  r_seen = veorq_u8(r_seen, r_round);
  return true;
}

// As `unsettled_after_letter_sse2`, for the forward carry only.
inline uint8x16_t unsettled_after_letter_neon(const unsigned char* at,
                                              uint8x16_t r) {
  const uint8x16_t next =
      vminq_u8(vsubq_u8(vld1q_u8(at - 1), vdupq_n_u8(3)), vdupq_n_u8('I'));
  return vorrq_u8(r, vceqq_u8(vmaxq_u8(vld1q_u8(at), vdupq_n_u8('E')), next));
}

// The parity of the lanes of all ones.
inline int parity_neon(uint8x16_t lanes) {
  return vaddvq_u8(vandq_u8(lanes, vdupq_n_u8(1))) & 1;
}

// The NEON form: 16 positions of four bits each (see `run_before`); the
// 'R' lanes keep one bit of their four, so that their parity is the
// count's.
struct neon_form {
  static constexpr std::size_t width = 16;
  using carry_bits = std::uint64_t;
  static std::size_t find(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
    return find_neon(data, pos, end);
  }
  // A bit a position: each lane of all ones kept as its own bit of eight,
  // and the lanes added in pairs three times over, four vectors at once.
  static std::uint64_t mask_of(const unsigned char* at, unsigned char byte) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128,
                                1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t a = vandq_u8(equal_neon(at, byte), weights);
    const uint8x16_t b = vandq_u8(equal_neon(at + 16, byte), weights);
    const uint8x16_t c = vandq_u8(equal_neon(at + 32, byte), weights);
    const uint8x16_t d = vandq_u8(equal_neon(at + 48, byte), weights);
    const uint8x16_t sums = vpaddq_u8(vpaddq_u8(a, b), vpaddq_u8(c, d));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sums, sums)), 0);
  }
  static round_bits<carry_bits> classify(const unsigned char* at) {
    return {mask_of(at, 'R'), mask_of(at, 'I'), mask_of(at, 'F')};
  }
  static std::size_t count_r(const unsigned char* data, std::size_t pos,
                             std::size_t at) {
    return count_r_neon(data, pos, at);
  }
  static constexpr std::size_t pass_width = 64;
  using r_lanes = uint8x16_t;
  static bool unsettled_round(const unsigned char* base, uint8x16_t& r_seen) {
    return unsettled_round_of_neon<unsettled_neon>(base, r_seen);
  }
  static bool unsettled_round_ahead(const unsigned char* base,
                                    uint8x16_t& r_seen) {
    return unsettled_round_of_neon<unsettled_after_letter_neon>(base, r_seen);
  }
  static int parity(uint8x16_t r_seen) { return parity_neon(r_seen); }
  static lanes_of<std::uint64_t> lanes(const unsigned char* at) {
    constexpr std::uint64_t one_a_lane = 0x1111111111111111;
    const uint8x16_t r = equal_neon(at, 'R');
    return {~nibbles_neon(unsettled_neon(at, r)), nibbles_neon(r) & one_a_lane};
  }
};

[[gnu::flatten]] scan_result scan_neon(const unsigned char* data,
                                       std::size_t pos, std::size_t end,
                                       scan_mode mode) {
  return scan_by<neon_form>(data, pos, end, mode);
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
#if QUORVANDELISH_NEON
  paths.push_back(search_path::neon);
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
#if defined(__aarch64__)
    case search_path::neon: return "NEON";
#endif
  }
  return "unknown";
}

signature_scanner scanner_of(search_path path) {
  switch (path) {
#if QUORVANDELISH_X86
    case search_path::sse2: return scan_sse2;
    case search_path::avx2: return scan_avx2;
#endif
#if QUORVANDELISH_NEON
    case search_path::neon: return scan_neon;
#endif
    default: return scan_words;
  }
}
