#pragma once

#include <cstring>

#include "carve/search/vector.h"
#include "carve/signature_search.h"

// The scan, once for every processor: `scan_by<V>` over a processor's
// vectors `V` (carve/search/vector.h), instantiated in each processor's
// file, where it is built for that processor alone.
//
// How a "RIFF" becomes a file start: the carve (carve/scanner.cpp) asks
// the scan for the next whole signature from where its matcher is idle.
// The search forward (`find`) finds it with a filter a round at a time
// and a whole test where the filter passes. The matcher may still be
// within a match there, begun at an 'R' before, and would then break that
// match at the signature's 'R' and never see the signature: so the search
// back (`run_before`) finds the last point before it where the matcher
// settles and counts the 'R' after it (carve/signature_search.h,
// `scan_mode`). An even count, and the signature starts a file at its
// fifth byte; an odd one, and the carve steps the matcher on from the
// state the scan gives. After a long stretch that never settles, the
// next scan carries that count forward instead (`carry_forward`), so that
// no stretch is read twice.

namespace search {
// Each file that includes it has a copy of its own, built for its
// processor, which the linker never takes for another's.
namespace {

// What is left of a block after a wider search, a few bytes at a time.
std::size_t find_by_bytes(const unsigned char* data, std::size_t pos,
                          std::size_t end) {
  for (; pos + 4 <= end; ++pos) {
    if (std::memcmp(data + pos, "RIFF", 4) == 0) return pos;
  }
  return end;
}

// A position may start a signature where its first byte is 'R' and its
// fourth 'F': a quick filter that sound data seldom passes. Only a round
// that passes has its two middle bytes compared too.
template <typename V, bool whole>
auto candidates_at(const unsigned char* at) {
  const auto ends = V::both(V::equal(at, 'R'), V::equal(at + 3, 'F'));
  if constexpr (!whole)
    return ends;
  else
    return V::both(ends, V::both(V::equal(at + 1, 'I'), V::equal(at + 2, 'F')));
}

// Whether a position of the round from `at` passes the filter, or holds a
// whole signature: one branch a round, whatever the bytes, so that near
// misses never cost a branch each.
template <typename V, bool whole>
bool round_has(const unsigned char* at) {
  auto found = V::marked(candidates_at<V, whole>(at));
  for (std::size_t k = V::lanes; k < V::round; k += V::lanes) {
    found = V::either(found, V::marked(candidates_at<V, whole>(at + k)));
  }
  return V::any(found);
}

// The first signature of a round that held one when it was tested. Bytes
// that have changed since, as a mapped archive cut under the carve reads
// zeros, may hold none there now: the search goes on by bytes, within the
// block.
template <typename V>
[[gnu::noinline]] std::size_t first_signature(const unsigned char* data,
                                              std::size_t pos,
                                              std::size_t end) {
  for (std::size_t k = 0; k < V::round; k += V::lanes) {
    const auto found = V::marked(candidates_at<V, true>(data + pos + k));
    if (V::any(found)) return pos + k + V::first(found);
  }
  return find_by_bytes(data, pos, end);
}

// After a round at `pos` that passed the filter and holds no signature:
// while the round after it passes too, that round and the ones after it
// are tested whole, without the filter. Kept out of line, so that the loop
// over rounds that do not pass keeps its constants in registers. Returns
// the round that holds a signature, `found` set, or the first round left
// to the filter.
template <typename V>
[[gnu::noinline]] std::size_t rounds_after_a_pass(const unsigned char* data,
                                                  std::size_t pos,
                                                  std::size_t end,
                                                  bool& found) {
  constexpr std::size_t stride = V::round;
  for (;;) {
    const std::size_t next = pos + stride;
    if (next + stride + 3 > end) return next;
    if (!round_has<V, false>(data + next)) return next + stride;
    for (int n = 0; n < 8 && pos + 2 * stride + 3 <= end; ++n) {
      pos += stride;
      if (round_has<V, true>(data + pos)) return found = true, pos;
    }
  }
}

// The first whole signature in [pos, end), or `end`.
template <typename V>
std::size_t find(const unsigned char* data, std::size_t pos, std::size_t end) {
  constexpr std::size_t stride = V::round;
  for (;;) {
    // The loop over rounds that fail the filter, as tight as it can be.
    if (end >= stride + 3) {
      const std::size_t last = end - stride - 3;
      while (pos <= last && !round_has<V, false>(data + pos)) pos += stride;
    }
    if (pos + stride + 3 > end) return find_by_bytes(data, pos, end);
    bool found = round_has<V, true>(data + pos);
    if (!found) pos = rounds_after_a_pass<V>(data, pos, end, found);
    if (found) return first_signature<V>(data, pos, end);
  }
}

// How many 'R' stand directly before `at`, no further back than `pos`: a
// round at a time, then byte by byte.
template <typename V>
std::size_t count_r(const unsigned char* data, std::size_t pos,
                    std::size_t at) {
  const unsigned char* const low = data + pos;
  const unsigned char* from = data + at;
  while (static_cast<std::size_t>(from - low) >= V::round) {
    auto all = V::equal(from - V::round, 'R');
    for (std::size_t k = V::lanes; k < V::round; k += V::lanes) {
      all = V::both(all, V::equal(from - V::round + k, 'R'));
    }
    if (!V::every(all)) break;
    from -= V::round;
  }
  while (from > low && from[-1] == 'R') --from;
  return static_cast<std::size_t>(data + at - from);
}

// Whether no lane of the round from `base` settles the matcher, by the
// check `ahead` picks (the byte before `base` read too); if none does, the
// round's 'R' are added to `r_seen`.
template <typename V, bool ahead>
bool unsettled_round(const unsigned char* base, typename V::r_count& r_seen) {
  auto all = V::everywhere();
  typename V::r_lanes r_round{};
  const auto step = [&](std::size_t k) {
    all = V::both(all, ahead ? V::unsettled_after_letter(base + k)
                             : V::unsettled(base + k));
    r_round = V::with_r(r_round, base + k);
  };
  // A pragma's count cannot depend on a template here.
  if constexpr (V::unroll == 1) {
    step(0);
#pragma GCC unroll 1
    for (std::size_t k = V::lanes; k < V::round; k += V::lanes) step(k);
  } else if constexpr (ahead && V::unroll == 2) {
#pragma GCC unroll 2
    for (std::size_t k = 0; k < V::round; k += V::lanes) step(k);
  } else {
#pragma GCC unroll 8
    for (std::size_t k = 0; k < V::round; k += V::lanes) step(k);
  }
  if (!V::every(all)) return false;
  r_seen = V::counted(r_seen, r_round);
  return true;
}

// The matcher settles (is idle) after every byte but an 'R', an 'I' after
// 'R' and an 'F' after 'I'.
bool settles_after(const unsigned char* data, std::size_t pos, std::size_t i) {
  const unsigned char byte = data[i];
  // At `pos` the matcher was idle, whatever stands before it.
  const unsigned char before = i > pos ? data[i - 1] : 0;
  return byte != 'R' && !(byte == 'I' && before == 'R') &&
         !(byte == 'F' && before == 'I');
}

// The matcher's run since its last settling point, as far as a scan has
// looked: up to `at`, begun at `since`, `r_parity` the parity of its 'R'.
struct run_so_far {
  std::size_t at, since;
  int r_parity;
};

// The search back, from the signature at `at` to the last point before it
// where the matcher settles, no further than `bound`, where the scan knew
// the run already. Most signatures follow a byte that settles it by
// itself. Else the run of 'R' just before is counted as fast as the finder
// searches, then rounds in which no lane settles are passed, their 'R'
// counted, and only the vector that holds the last settling point is read
// lane by lane. Within a vector of the block's start, bytes one by one.
template <typename V>
run_so_far run_before(const unsigned char* data, std::size_t pos,
                      std::size_t bound, std::size_t at, std::size_t& r_run) {
  using bits = typename V::carry_bits;
  r_run = 0;
  if (at == bound) return {at, bound, 0};
  if (settles_after(data, pos, at - 1)) return {at, at, 0};
  const std::size_t run = r_run = count_r<V>(data, bound, at);
  typename V::r_count r_rounds{};
  std::size_t from = at - run;
  while (from - bound >= V::round && from > V::round &&
         unsettled_round<V, false>(data + from - V::round, r_rounds)) {
    from -= V::round;
  }
  // 'R' positions XORed: their parity is the count's.
  bits r_seen = static_cast<bits>((run & 1) ^ V::parity(r_rounds));
  while (from > bound) {
    if (from <= V::lanes) {
      for (; from > bound && !settles_after(data, pos, from - 1); --from) {
        r_seen ^= data[from - 1] == 'R';
      }
      return {at, from, parity_of(r_seen)};
    }
    const std::size_t base = from - V::lanes;
    bits settles = V::settling_bits(data + base);
    bits r = V::bits(data + base, 'R');
    if (base < bound) {
      const bits inside = static_cast<bits>(~bits{0} << (bound - base));
      settles &= inside;
      r &= inside;
    }
    if (settles != 0) {
      const unsigned last = top_bit(settles);
      r_seen ^= static_cast<bits>(r >> last >> 1);
      return {at, base + last + 1, parity_of(r_seen)};
    }
    r_seen ^= r;
    from = base;
  }
  return {at, bound, parity_of(r_seen)};
}

// The search forward that carries the run along, for long stretches that
// never settle the matcher: each round of carry_bits positions is
// classified once into masks of 'R', 'I' and 'F', and both the settling
// points and the whole signatures come from those, the byte before each
// from the masks shifted, with the last bits of the round before. The
// run's 'R' are kept as a mask XORed round after round. After each round
// the run outlasts, the rounds in which nothing settles are passed in
// vectors; the round that stops the pass is read again, to be classified.
// A round that ends on a settling byte leaves nothing to carry: the rest
// goes to the search forward. Returns the first whole signature or `end`,
// with `known` carried up to it or to where the rounds stopped.
template <typename V>
std::size_t carry_forward(const unsigned char* data, std::size_t pos,
                          std::size_t end, run_so_far& known) {
  using bits = typename V::carry_bits;
  constexpr std::size_t width = sizeof(bits) * 8;
  std::size_t base = pos;
  std::size_t since = pos;
  bits r_seen = 0;
  // From the round before: whether its last byte is an 'R', an 'I', and
  // the last bits of its "RI" and "IF" pairs, each pair at its second byte.
  // None at `pos`, where the matcher was idle whatever stands before it.
  bits r_last = 0, i_last = 0, ri_last = 0, if_last = 0;
  for (; base + width <= end; base += width) {
    bits r = 0, i = 0, f = 0;
    for (std::size_t k = 0; k < width; k += V::lanes) {
      r |= static_cast<bits>(V::bits(data + base + k, 'R') << k);
      i |= static_cast<bits>(V::bits(data + base + k, 'I') << k);
      f |= static_cast<bits>(V::bits(data + base + k, 'F') << k);
    }
    const bits ri = i & (r << 1 | r_last);
    const bits if_pairs = f & (i << 1 | i_last);
    // "RIFF" ends where an "IF" pair's 'F' is followed by an 'F', two
    // bytes after an "RI" pair's 'I'.
    const bits ends = f & (if_pairs << 1 | if_last) & (ri << 2 | ri_last);
    bits settles = ~(r | ri | if_pairs);
    if (ends != 0) {
      // Its 'R', 'I' and 'F' settle nothing, so a signature begun in the
      // round before leaves the run as it was there, without that 'R'.
      const unsigned last_byte = lowest_bit(ends);
      if (last_byte < 3) {
        known = {base + last_byte - 3, since, parity_of(r_seen) ^ 1};
        return known.at;
      }
      settles &= (bits{1} << (last_byte - 3)) - 1;
      r &= (bits{1} << (last_byte - 3)) - 1;
    } else if (settles >> (width - 1) != 0) {
      known = {base + width, base + width, 0};
      return find<V>(data, base + width, end);
    }
    if (settles != 0) {
      since = base + top_bit(settles) + 1;
      r_seen = r >> top_bit(settles) >> 1;
    } else {
      r_seen ^= r;
    }
    if (ends != 0) {
      known = {base + lowest_bit(ends) - 3, since, parity_of(r_seen)};
      return known.at;
    }
    // The byte before the pass is the round's last, which does not settle
    // the matcher: what `unsettled_after_letter` needs.
    typename V::r_count r_rounds{};
    std::size_t next = base + width;
    while (end - next >= V::round &&
           unsettled_round<V, true>(data + next, r_rounds)) {
      next += V::round;
    }
    // The last bits for the next round, from the bytes before it.
    r_seen ^= static_cast<bits>(V::parity(r_rounds));
    const unsigned char* last = data + next;
    r_last = last[-1] == 'R';
    i_last = last[-1] == 'I';
    ri_last = static_cast<bits>((last[-3] == 'R' && last[-2] == 'I') |
                                ((last[-2] == 'R' && last[-1] == 'I') << 1));
    if_last = last[-2] == 'I' && last[-1] == 'F';
    base = next - width;
  }
  // A signature may still end in the bytes left, begun in the last round.
  const std::size_t at = find_by_bytes(data, base > pos ? base - 3 : pos, end);
  known = at < base ? run_so_far{at, since, parity_of(r_seen) ^ 1}
                    : run_so_far{base, since, parity_of(r_seen)};
  return at;
}

// The scan: the first whole signature and the matcher's state there. A
// search back that reached where the forward carry stopped found no
// settling point on the way, and joins the run carried there. A long run
// turns the next scan to the forward carry, unless the search back
// counted it as a plain run of 'R', which it does at the finder's speed.
template <typename V>
scan_result scan_by(const unsigned char* data, std::size_t pos, std::size_t end,
                    scan_mode mode) {
  run_so_far known{pos, pos, 0};
  const std::size_t at = mode == scan_mode::carry_forward
                             ? carry_forward<V>(data, pos, end, known)
                             : find<V>(data, pos, end);
  std::size_t r_run = 0;
  run_so_far run = run_before<V>(data, pos, known.at, at, r_run);
  if (run.since == known.at) {
    run = {run.at, known.since, known.r_parity ^ run.r_parity};
  }
  const bool long_run_ahead =
      at - run.since >= long_unsettled_run && at - r_run > run.since;
  // The matcher is within a match exactly where the run holds an odd number
  // of 'R', a match that began at the last 'R', at most three bytes back
  // and within the run: bytes changed since they were counted are never
  // looked for further.
  int state = run.r_parity;
  const int back = at - run.since < 3 ? static_cast<int>(at - run.since) : 3;
  while (state != 0 && state < back && data[at - state] != 'R') ++state;
  return {at, state,
          long_run_ahead ? scan_mode::carry_forward : scan_mode::search_back};
}

}  // namespace
}  // namespace search
