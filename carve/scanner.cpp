#include "carve/scanner.h"

#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char signature[] = {'R', 'I', 'F', 'F'};
constexpr int signature_size = 4;

// In sparse data the scan jumps from one 'R' to the next. Once a run of
// this many 'R's comes closer than `dense_gap` apart on average, a search
// for the whole signature is cheaper for the rest of the block.
constexpr std::size_t dense_gap = 32;
constexpr std::size_t dense_min_hits = 64;

bool is_signature_byte(unsigned char byte) {
  return byte == 'R' || byte == 'I' || byte == 'F';
}

// The first full signature in [pos, end), or end.
#if defined(__SSE2__)
// Sixteen positions are tested at once: each of the four shifted loads is
// compared with its signature byte, and a set bit marks a whole match.
std::size_t find_signature(const unsigned char* data, std::size_t pos,
                           std::size_t end) {
  const __m128i r = _mm_set1_epi8('R');
  const __m128i i = _mm_set1_epi8('I');
  const __m128i f = _mm_set1_epi8('F');
  const auto load = [data](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  while (pos + 16 + signature_size - 1 <= end) {
    const __m128i match =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(pos), r),
                                    _mm_cmpeq_epi8(load(pos + 1), i)),
                      _mm_and_si128(_mm_cmpeq_epi8(load(pos + 2), f),
                                    _mm_cmpeq_epi8(load(pos + 3), f)));
    const int bits = _mm_movemask_epi8(match);
    if (bits != 0) return pos + static_cast<std::size_t>(__builtin_ctz(bits));
    pos += 16;
  }
  for (; pos + signature_size <= end; ++pos) {
    if (std::memcmp(data + pos, signature, signature_size) == 0) return pos;
  }
  return end;
}
#else
// Without SSE2 (the 32-bit build runs on any x86), eight positions are
// tested at once in a 64-bit word: a lane of `diff` is zero where all four
// bytes match.
std::size_t find_signature(const unsigned char* data, std::size_t pos,
                           std::size_t end) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = ones * 0x80;
  while (pos + 8 + signature_size - 1 <= end) {
    std::uint64_t word[signature_size];
    for (int i = 0; i < signature_size; ++i) {
      std::memcpy(&word[i], data + pos + i, sizeof word[i]);
    }
    const std::uint64_t diff =
        (word[0] ^ (ones * 'R')) | (word[1] ^ (ones * 'I')) |
        (word[2] ^ (ones * 'F')) | (word[3] ^ (ones * 'F'));
    // Never misses a zero lane; the byte loop below finds which one it is.
    if (((diff - ones) & ~diff & highs) != 0) break;
    pos += 8;
  }
  for (; pos + signature_size <= end; ++pos) {
    if (std::memcmp(data + pos, signature, signature_size) == 0) return pos;
  }
  return end;
}
#endif

// The signature matcher. Its state is how many signature bytes have been
// matched. A byte that breaks a match is not looked at again, and the byte
// after a complete signature is never compared: it starts the new file.
class matcher {
 public:
  void start_block() {
    dense_ = false;
    hits_ = 0;
    run_start_ = 0;
  }

  // The index in [pos, end) of the first byte that follows a complete
  // signature, or end, with the state carried over to the next block.
  std::size_t find_switch(const unsigned char* data, std::size_t pos,
                          std::size_t end);

 private:
  void step(unsigned char byte) {
    state_ = byte == signature[state_] ? state_ + 1 : 0;
  }

  int state_ = 0;
  bool dense_ = false;
  std::size_t hits_ = 0;       // 'R's found since `run_start_`
  std::size_t run_start_ = 0;  // where the current run of hits began
};

std::size_t matcher::find_switch(const unsigned char* data, std::size_t pos,
                                 std::size_t end) {
  for (;;) {
    // A match under way is followed byte by byte; it lasts at most 4 bytes.
    while (state_ != 0) {
      if (pos == end) return end;
      if (state_ == signature_size) {
        state_ = 0;
        return pos;
      }
      step(data[pos++]);
    }
    if (pos == end) return end;
    // In state 0, every byte before the next 'R' leaves the state at 0.
    if (!dense_) {
      const void* found = std::memchr(data + pos, 'R', end - pos);
      if (found == nullptr) return end;
      const auto at = static_cast<std::size_t>(
          static_cast<const unsigned char*>(found) - data);
      // Measured over each run of hits, not from the block's start, so that
      // a crowded stretch late in a large block is noticed too.
      if (++hits_ == dense_min_hits) {
        dense_ = at - run_start_ < dense_min_hits * dense_gap;
        hits_ = 0;
        run_start_ = at;
      }
      state_ = 1;
      pos = at + 1;
      continue;
    }
    // No signature starts before `at`, so no file can start before it
    // either; the matcher's state there is found by replaying the bytes
    // since the last one that is not 'R', 'I' or 'F', which always leaves
    // it at 0.
    const std::size_t at = find_signature(data, pos, end);
    std::size_t from = at;
    while (from > pos && is_signature_byte(data[from - 1])) --from;
    for (; from < at; ++from) step(data[from]);
    if (at == end) return end;
    step(data[at]);
    pos = at + 1;
  }
}

// The bytes lent are the archive's own only while it still holds them: a
// mapped archive cut short under the carve lends zeros. Asked once they are
// written, at the end of each lent block and before a file is closed, so
// that what came from lost bytes is taken back before it is kept.
[[nodiscard]] bool lent_bytes_held(byte_source& archive, file_sink& output) {
  if (!archive.lent_bytes_intact()) {
    output.take_back();
    return false;
  }
  output.keep();
  return true;
}

// Closes the file under way, if any, and opens the next; how the scan ends
// where it cannot.
[[nodiscard]] std::optional<carve_status> start_next_file(
    byte_source& archive, file_sink& output, file_counter& counter) {
  const std::string name = counter.make_output_name();
  if (!counter.at_first()) {
    if (!lent_bytes_held(archive, output)) return carve_status::read_failed;
    if (!output.close()) return carve_status::create_failed;
  }
  counter.advance_counter();
  if (!output.create(name)) return carve_status::create_failed;
  output.write(signature, signature_size);
  return std::nullopt;
}

}  // namespace

carve_status carve_archive(byte_source& archive, file_sink& output,
                           file_counter& counter) {
  matcher signatures;
  bool output_open = false;
  for (;;) {
    const unsigned char* data = nullptr;
    const std::ptrdiff_t got = archive.next(data);
    // Every block before this one was asked about at its end.
    if (got < 0) return carve_status::read_failed;
    if (got == 0) return carve_status::done;
    const auto end = static_cast<std::size_t>(got);
    // Spans as long as the archive lends: fewer, larger writes measured
    // faster than writing each piece right after scanning it.
    const auto write_span = [&](std::size_t from, std::size_t to) {
      if (output_open && from < to) output.write(data + from, to - from);
    };
    signatures.start_block();
    std::size_t span_start = 0;
    std::size_t pos = 0;
    for (;;) {
      const std::size_t at = signatures.find_switch(data, pos, end);
      if (at == end) break;
      write_span(span_start, at);
      if (const auto failed = start_next_file(archive, output, counter)) {
        return *failed;
      }
      output_open = true;
      span_start = at;
      pos = at + 1;
    }
    write_span(span_start, end);
    if (output_open && !lent_bytes_held(archive, output)) {
      return carve_status::read_failed;
    }
  }
}
