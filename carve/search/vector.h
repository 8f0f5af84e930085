#pragma once

#include <cstddef>
#include <cstdint>

// What a processor gives the search (carve/search/algorithm.h): a struct of
// static members, in a file of its own, in an unnamed namespace inside one
// named for the processor, so that the linker never merges one processor's
// inline code with another's. A vector holds `lanes` positions of the
// archive, the lowest first; each function that reads one at `at` reads
// at+0 to at+lanes-1 (the settling checks read at-1 too). A processor whose
// instructions the rest of the program may not assume puts its struct, and
// its include of the algorithm, between QUORVANDELISH_TARGET_BEGIN and
// QUORVANDELISH_TARGET_END, after every other include. Processors whose
// compares make lanes of all ones give less (carve/search/byte_lanes.h).
//
// Sizes:
//   lanes          positions a vector holds
//   round          positions taken with one branch by the filter, the
//                  count of 'R' and the passes over unsettled bytes: a
//                  multiple of `lanes`
//   unroll         how the passes over unsettled bytes take a round's
//                  vectors: 1 the first, then the rest in a loop kept
//                  rolled; 2 the forward pass's in a loop unrolled twice;
//                  0 all unrolled
//   carry_bits     an unsigned type, a bit a position, in whose width the
//                  forward carry classifies a round: a multiple of `lanes`
//
// Lanes that hold or not, in two forms the processor chooses:
//   match          from a compare; `equal`, `both` and `every` take it
//   marks          from `marked`; `either`, `any` and `first` take it
//   equal(at, b)   match: the lanes whose byte is b
//   both(m, n)     match: the lanes where m and n both hold
//   every(m)       whether every lane of m holds
//   marked(m)      marks: the lanes where m holds; exact at the lowest such
//                  lane, and where none holds, none is marked
//   either(a, b)   marks: the lanes marked in a or in b
//   any(a)         whether a lane of a is marked
//   first(a)       the lowest marked lane of a, where any is: exact
//   bits(at, b)    carry_bits: bit k set where lane k's byte is b, exact,
//                  no bit past `lanes`
//
// The matcher's settling (carve/signature_search.h): a lane settles it
// unless it is an 'R', an 'I' after 'R' or an 'F' after 'I', its byte
// before read from at-1.
//   unsettled(at)  the lanes that do not settle it, of a type that `both`
//                  and `every` take as they take a match
//   unsettled_after_letter(at)
//                  the same, of that type, where the byte before `at` is an
//                  'R', an 'I' or an 'F': it need be right only up to the
//                  first lane that settles, and that lane's verdict is
//                  right
//   everywhere()   of that type: every lane unsettled, so that `both`
//                  with it changes nothing
//   settling_bits(at)
//                  carry_bits: bit k set where lane k settles, exact
//
// The parity of the 'R' among positions that are all 'R', 'I' or 'F':
//   r_lanes        a round's 'R', as `with_r` gathers them; value-initialised
//                  holds none
//   with_r(r, at)  r with the 'R' of the vector at `at` added
//   r_count        what the passes add the rounds' `r_lanes` to;
//                  value-initialised holds none
//   counted(c, r)  c with r added
//   parity(c)      the parity of the 'R' added to c

// Everything between the two is built for the processor `isa` names alone,
// inlined or not: a pragma, which a template instantiated later keeps.
// QUORVANDELISH_ROLLED_PASSES says whether the passes over unsettled bytes
// may keep loops rolled (`unroll`) where registers are few: GCC's builds,
// the Windows program's among them, run faster so; clang's 32-bit build
// runs a fifth fewer instructions with them unrolled.
#define QUORVANDELISH_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define QUORVANDELISH_TARGET_BEGIN(isa) \
  QUORVANDELISH_PRAGMA(                 \
      clang attribute push(__attribute__((target(isa))), apply_to = function))
#define QUORVANDELISH_TARGET_END QUORVANDELISH_PRAGMA(clang attribute pop)
#define QUORVANDELISH_ROLLED_PASSES 0
#else
#define QUORVANDELISH_TARGET_BEGIN(isa) \
  QUORVANDELISH_PRAGMA(GCC push_options) QUORVANDELISH_PRAGMA(GCC target(isa))
#define QUORVANDELISH_TARGET_END QUORVANDELISH_PRAGMA(GCC pop_options)
#define QUORVANDELISH_ROLLED_PASSES 1
#endif

namespace search {

inline int parity_of(unsigned v) { return __builtin_parity(v); }
inline int parity_of(unsigned long v) { return __builtin_parityl(v); }
inline int parity_of(unsigned long long v) { return __builtin_parityll(v); }

// The lowest and the highest set bit of a value that has one.
inline unsigned lowest_bit(unsigned v) { return __builtin_ctz(v); }
inline unsigned lowest_bit(unsigned long v) { return __builtin_ctzl(v); }
inline unsigned lowest_bit(unsigned long long v) { return __builtin_ctzll(v); }
inline unsigned top_bit(unsigned v) { return 31 - __builtin_clz(v); }
inline unsigned top_bit(unsigned long v) {
  return sizeof(long) * 8 - 1 - __builtin_clzl(v);
}
inline unsigned top_bit(unsigned long long v) {
  return 63 - __builtin_clzll(v);
}

}  // namespace search
