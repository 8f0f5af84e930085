// The search over bytes that change while it reads them, as a mapped
// archive cut short under the carve does: its pages read as zeros from the
// cut on. The carve then reports a read failure; the search must only end
// within what it was lent, with a state the matcher can take, whatever it
// saw before the change.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "carve/search/vector.h"
#include "carve/signature_search.h"
#include "tools/random_bits.h"

// Sixteen lanes in plain bytes, whose loads a test watches: each is checked
// against the bytes lent, and one chosen load wipes them right after it has
// read them.
#include "carve/search/byte_lanes.h"

namespace watched {
namespace {

struct lent_bytes {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  long loads = 0;
  long wipe_after = -1;  // the load after which every byte reads as zero
};
lent_bytes lent;

struct outside_what_was_lent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct processor {
  using vec = std::array<unsigned char, 16>;
  static constexpr std::size_t lanes = 16;
  static constexpr int unroll = 0;
  using carry_bits = std::uint64_t;

  static vec load(const unsigned char* at) {
    if (at < lent.data || at + lanes > lent.data + lent.size) {
      throw outside_what_was_lent("a load at " +
                                  std::to_string(at - lent.data) + " of " +
                                  std::to_string(lent.size) + " bytes");
    }
    vec v;
    std::memcpy(v.data(), at, lanes);
    if (++lent.loads == lent.wipe_after) std::memset(lent.data, 0, lent.size);
    return v;
  }
  static vec splat(int byte) {
    vec v;
    v.fill(static_cast<unsigned char>(byte));
    return v;
  }
  template <typename F>
  static vec each(vec a, vec b, F f) {
    for (std::size_t k = 0; k < lanes; ++k) {
      a[k] = static_cast<unsigned char>(f(a[k], b[k]));
    }
    return a;
  }
  static vec equal(vec a, vec b) {
    return each(a, b, [](int x, int y) { return x == y ? 0xff : 0; });
  }
  static vec both(vec a, vec b) {
    return each(a, b, [](int x, int y) { return x & y; });
  }
  static vec either(vec a, vec b) {
    return each(a, b, [](int x, int y) { return x | y; });
  }
  static vec toggle(vec a, vec b) {
    return each(a, b, [](int x, int y) { return x ^ y; });
  }
  static vec lower(vec a, vec b) {
    return each(a, b, [](int x, int y) { return std::min(x, y); });
  }
  static vec higher(vec a, vec b) {
    return each(a, b, [](int x, int y) { return std::max(x, y); });
  }
  static vec minus(vec a, vec b) {
    return each(a, b, [](int x, int y) { return x - y; });
  }
  static carry_bits bits(vec a) {
    carry_bits set = 0;
    for (std::size_t k = 0; k < lanes; ++k) {
      if (a[k] == 0xff) set |= carry_bits{1} << k;
    }
    return set;
  }
  static bool every(vec a) { return bits(a) == 0xffff; }
  static bool any(vec a) { return bits(a) != 0; }
  static unsigned first(vec a) { return search::lowest_bit(bits(a)); }
};

using vectors = search::byte_lanes<processor>;

scan_result scan(std::vector<unsigned char>& bytes, long wipe_after,
                 scan_mode mode) {
  lent = {bytes.data(), bytes.size(), 0, wipe_after};
  return search::scan_by<vectors>(bytes.data(), 0, bytes.size(), mode);
}

// Bytes that never settle the matcher: 'R', 'I' after 'R', 'F' after 'I'.
std::string unsettled(random_bits& random, std::size_t size) {
  std::string bytes;
  char last = 'R';
  while (bytes.size() < size) {
    bytes += last;
    last = last == 'F' || random.below(2) ? 'R' : last == 'R' ? 'I' : 'F';
  }
  return bytes;
}

// Each archive is scanned in both modes, its bytes wiped after each load
// the unchanged scan makes in turn: after the filter has seen a signature
// and before its whole test, within the search back and the forward carry,
// and before the state is read from the bytes before the signature.
TEST(search_over_bytes_that_change, ends_within_the_bytes_lent) {
  random_bits random(11);
  const std::string sound(700, 'x');
  const struct {
    const char* what;
    std::string archive;
  } rows[] = {
      {"a signature after sound", sound + "RIFF" + sound},
      {"a signature after an 'R'", sound + "RRIFF" + sound},
      {"a signature after \"RIF\"", sound + "RIFRIFF" + sound},
      {"a signature after a long stretch that never settles",
       sound + unsettled(random, 1500) + "RIFF" + sound},
      {"near misses, then a signature at the very end",
       sound + "RIxFRIFxRxFFRIFx" + sound + "RIFF"},
  };
  for (const auto& row : rows) {
    for (const scan_mode mode :
         {scan_mode::search_back, scan_mode::carry_forward}) {
      const std::string how =
          std::string(row.what) + (mode == scan_mode::search_back
                                       ? ", searched back"
                                       : ", carried forward");
      std::vector<unsigned char> bytes(row.archive.begin(), row.archive.end());
      const scan_result unchanged = scan(bytes, -1, mode);
      ASSERT_LT(unchanged.at, bytes.size()) << how << ": the control";
      const long loads = lent.loads;
      ASSERT_GT(loads, 0) << how;
      // The first wipe that goes wrong is shown, not every one after it.
      for (long wipe_after = 1; wipe_after <= loads; ++wipe_after) {
        bytes.assign(row.archive.begin(), row.archive.end());
        std::string wrong;
        try {
          const scan_result found = scan(bytes, wipe_after, mode);
          if (found.at > bytes.size()) {
            wrong = "stops at " + std::to_string(found.at);
          } else if (found.state > 3) {
            wrong = "gives state " + std::to_string(found.state);
          }
        } catch (const outside_what_was_lent& failure) {
          wrong = failure.what();
        }
        if (!wrong.empty()) {
          ADD_FAILURE() << how << ", wiped after load " << wipe_after << " of "
                        << loads << ": " << wrong;
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace watched
