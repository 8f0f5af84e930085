#include "carve/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carve/signature_search.h"
#include "tests/support/fake_streams.h"
#include "tools/random_bits.h"

// Failures name the search path they ran on.
void PrintTo(search_path path, std::ostream* out) { *out << name_of(path); }

namespace {

using files = std::vector<std::string>;

files contents(const std::vector<fake_output::file>& made) {
  files out;
  for (std::size_t i = 0; i < made.size(); ++i) {
    file_counter counter;
    for (std::size_t k = 0; k < i; ++k) counter.advance_counter();
    EXPECT_EQ(made[i].name, counter.make_output_name());
    out.push_back(made[i].bytes);
  }
  return out;
}

// A few bytes of `bytes` from `at`, shown with escapes, for a failure.
std::string bytes_at(const std::string& bytes, std::size_t at) {
  std::string shown;
  const std::size_t end = std::min(bytes.size(), at + 16);
  for (std::size_t i = at; i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= ' ' && c <= '~' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789abcdef";
      shown += "\\x";
      shown += digits[c >> 4];
      shown += digits[c & 15];
    }
  }
  return "\"" + shown + (end < bytes.size() ? "\"..." : "\"");
}

// Passes where the two sets of files are the same. A failure says which
// file first differs (numbered as the carve names them) and where in it,
// with a few bytes of each side from there, never the whole files, which
// for a model row may be megabytes.
testing::AssertionResult same_files(const files& found, const files& expected) {
  const std::size_t common = std::min(found.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (found[i] == expected[i]) continue;
    const auto differ = std::mismatch(found[i].begin(), found[i].end(),
                                      expected[i].begin(), expected[i].end());
    const auto at = static_cast<std::size_t>(differ.first - found[i].begin());
    return testing::AssertionFailure()
           << "file " << i + 1 << " of " << expected.size()
           << " differs at offset " << at << ": expected " << expected[i].size()
           << " bytes, " << bytes_at(expected[i], at) << ", found "
           << found[i].size() << " bytes, " << bytes_at(found[i], at);
  }
  if (found.size() != expected.size()) {
    return testing::AssertionFailure()
           << "expected " << expected.size() << " files, found " << found.size()
           << " (the first " << common << " agree)";
  }
  return testing::AssertionSuccess();
}

struct carve_run {
  carve_status status;
  fake_output output;
};

carve_run carve(search_path path, const std::string& archive,
                std::size_t block = 1 << 20) {
  memory_archive source(archive, {block});
  carve_run run{carve_status::done, {}};
  file_counter counter;
  run.status = carve_archive_by(path, source, run.output, counter);
  return run;
}

// Every test of the scan runs once over each search path this processor
// has, the word-at-a-time fallback included.
class carve_archive_by_path : public testing::TestWithParam<search_path> {};

std::string path_name(const testing::TestParamInfo<search_path>& info) {
  return std::string(name_of(info.param));
}

INSTANTIATE_TEST_SUITE_P(each, carve_archive_by_path,
                         testing::ValuesIn(runnable_search_paths()), path_name);

TEST(search_paths, the_scan_takes_the_fastest_this_processor_has) {
  const std::vector<search_path> paths = runnable_search_paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), search_path::words);
  EXPECT_EQ(chosen_search_path(), paths.back());
#if defined(__SSE2__)
  // The compiler already assumes SSE2 here, so the processor has it.
  EXPECT_NE(std::find(paths.begin(), paths.end(), search_path::sse2),
            paths.end());
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
  // Every 64-bit ARM processor has NEON, which the compiler assumes here.
  EXPECT_EQ(chosen_search_path(), search_path::neon);
#endif
}

const scan_mode both_modes[] = {scan_mode::search_back,
                                scan_mode::carry_forward};

const char* name_of(scan_mode mode) {
  return mode == scan_mode::search_back ? "searching back" : "carrying forward";
}

}  // namespace

// A failed check of a scan's mode names the mode.
void PrintTo(scan_mode mode, std::ostream* out) { *out << name_of(mode); }

namespace {

// The first whole signature from `pos` on, wherever it stands against the
// vectors' strides and the block's end, in fillers of three kinds: with no
// candidate, where a round must look at all its positions even though
// nothing else in it passes the filter; with a candidate now and then; and
// with near misses everywhere (the first and fourth byte of a signature
// but not the two between), where the filter passes every round. In
// both modes: the forward carry finds signatures by other means.
TEST_P(carve_archive_by_path, scan_stops_at_the_first_whole_signature) {
  for (const scan_mode mode : both_modes) {
    const signature_scanner scan = scanner_of(GetParam());
    const auto find = [&](const unsigned char* data, std::size_t pos,
                          std::size_t end) {
      return scan(data, pos, end, mode).at;
    };
    SCOPED_TRACE(name_of(mode));
    const struct {
      const char* what;
      std::string pattern;
    } fillers[] = {
        {"no candidate", "xyzRIF"},
        {"a candidate now and then",
         std::string(37, 'x') + "RxxF" + std::string(61, 'y') + "RIxF"},
        {"near misses everywhere", "RIxFRxFF"},
    };
    for (const auto& filler_kind : fillers) {
      for (std::size_t size = 0; size <= 200; ++size) {
        std::string filler;
        while (filler.size() < size) filler += filler_kind.pattern;
        filler.resize(size);
        const auto* data =
            reinterpret_cast<const unsigned char*>(filler.data());
        const std::string where =
            std::string(filler_kind.what) + ", size " + std::to_string(size);
        ASSERT_EQ(find(data, 0, size), size) << where << ": no signature";
        for (std::size_t at = 0; at + 4 <= size; ++at) {
          std::string bytes = filler;
          bytes.replace(at, 4, "RIFF");
          data = reinterpret_cast<const unsigned char*>(bytes.data());
          ASSERT_EQ(find(data, 0, size), at) << where << ", at " << at;
          ASSERT_EQ(find(data, at, size), at) << where << ", at " << at;
          ASSERT_EQ(find(data, at + 1, size), size) << where << ", past " << at;
          ASSERT_EQ(find(data, 0, at + 3), at + 3)
              << where << ", cut at " << at;
        }
      }
    }
  }
}

// Stretches of 'R', 'I' and 'F' in which the matcher never settles: after
// 'R' comes 'R' or 'I', after 'I' 'R' or 'F', after 'F' only 'R'.
std::string unsettled_stretch(random_bits& random, std::size_t size) {
  std::string bytes;
  char last = "RIF"[random.below(3)];
  while (bytes.size() < size) {
    bytes += last;
    last = last == 'F' ? 'R' : random.below(2) ? 'R' : last == 'R' ? 'I' : 'F';
  }
  return bytes;
}

// Where the scan stops and the state there, as the byte model has them,
// for every string of 'R', 'I', 'F' and one other byte up to ten bytes
// long, at offsets that put it at the start of the data and across the
// vectors' widths, after bytes that would change the answer if they were
// looked at: with the data cut at the end of the string, and with a
// signature after it. In both modes.
TEST_P(carve_archive_by_path, finds_the_state_before_any_short_string) {
  for (const scan_mode mode : both_modes) {
    const signature_scanner scan = scanner_of(GetParam());
    static const char letters[] = {'R', 'I', 'F', 'x'};
    static const std::size_t starts[] = {0, 1, 5, 61, 64, 65, 70, 127, 200};
    std::size_t tried = 0;
    for (std::size_t length = 0; length <= 10; ++length) {
      std::vector<std::size_t> digits(length, 0);
      for (bool more = true; more; ++tried) {
        std::string bytes;
        for (const std::size_t digit : digits) bytes += letters[digit];
        const std::size_t pos = starts[tried % std::size(starts)];
        // Scanned bytes before the string put the strings of each length
        // from four bytes up (256 and more of them, one after another) at
        // every place in a round of 64 (the vectors' and the forward
        // carry's; the word path's 32 too), and past a round: 0 to 129 of
        // them, a count prime to that of the starts, so that the two meet
        // in every pair. Bytes that settle the matcher (the three letters
        // with their high bit set, which a compare of seven bits would
        // take for them), or a run of "RI" that never does.
        const std::size_t lead_size = tried % 130;
        std::string lead(lead_size, 'x');
        for (std::size_t k = 0; k < lead_size; ++k) {
          lead[k] = tried % 3 == 1 ? "RI"[k % 2] : "\xd2\xc9\xc6"[k % 3];
        }
        // Bytes after the signature let the round that holds its end run.
        const std::string data = std::string(pos, tried % 2 ? 'R' : 'F') +
                                 lead + bytes + "RIFF" + std::string(64, 'y');
        const auto* at = reinterpret_cast<const unsigned char*>(data.data());
        // Cut at the end of the bytes, and with the signature after them;
        // a whole signature the matcher passes over still stops the scan.
        for (const bool cut : {true, false}) {
          const std::string_view seen = std::string_view(data).substr(
              pos, lead_size + length + (cut ? 0 : 4));
          const model_stop expected = model_scan(seen);
          const scan_result found = scan(at, pos, pos + seen.size(), mode);
          const auto where = [&] {
            return '"' + bytes + "\" after " + std::to_string(lead_size) +
                   " from " + std::to_string(pos) + ", " + name_of(mode);
          };
          ASSERT_EQ(found.at, pos + expected.at) << where();
          ASSERT_EQ(found.state, expected.state) << where();
        }
        more = false;
        for (std::size_t k = 0; k < length && !more; ++k) {
          more = ++digits[k] < std::size(letters);
          if (!more) digits[k] = 0;
        }
      }
    }
  }
}

// The same over long stretches in which the matcher never settles, asked
// at every position, from several points, after bytes of every kind; in
// both modes. Some stretches are runs of "RI" with a piece "RRIF" now and
// then, where the forward carry meets rounds with no candidate. Some hold a
// letter with its high bit set, which settles the matcher as any other
// byte does, however like the letter its low bits are.
TEST_P(carve_archive_by_path, finds_the_state_in_stretches_that_never_settle) {
  for (const scan_mode mode : both_modes) {
    const signature_scanner scan = scanner_of(GetParam());
    const auto state_at = [&](const unsigned char* data, std::size_t pos,
                              std::size_t at) {
      const scan_result result = scan(data, pos, at, mode);
      EXPECT_EQ(result.at, at);
      return result.state;
    };
    random_bits random(29);
    for (int round = 0; round < 12; ++round) {
      const std::string lead = std::string(random.below(100), 'x') +
                               "xIFR"[random.below(4)] + "RIF"[random.below(3)];
      std::string stretch;
      if (round % 3 == 2) {
        while (stretch.size() < 1500) {
          stretch += random.below(8) ? "RI" : "RRIF";
        }
      } else {
        stretch = unsettled_stretch(random, 1000 + random.below(3000));
      }
      if (round % 4 == 1) {
        for (int k = 0; k < 2; ++k) {
          const std::size_t at = 200 + random.below(stretch.size() - 200);
          stretch[at] = static_cast<char>(stretch[at] | 0x80);
        }
      }
      const std::string data = lead + stretch;
      const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
      const std::size_t starts[] = {
          lead.size(), lead.size() + 1, 3,
          lead.size() + static_cast<std::size_t>(random.below(500))};
      for (const std::size_t pos : starts) {
        int state = 0;
        for (std::size_t at = pos; at <= data.size(); ++at) {
          ASSERT_EQ(state_at(bytes, pos, at), state)
              << "round " << round << ", from " << pos << " to " << at;
          if (at < data.size()) {
            state = model_step(state, data[at]);
            ASSERT_LT(state, 4);
          }
        }
      }
    }
  }
}

// Every byte after each letter, deep in a stretch that never settles, at
// every place in a round: the forward carry's pass over such rounds judges
// a byte only after a letter, by a rule of its own, which must say
// "settles" wherever the matcher does. The stretches are of four kinds,
// so that a rule that goes wrong on one pair is not hidden by another
// pair that stops the pass anyway: random pieces, and runs of "R", of
// "RI" and of "RIF". Asked where the byte ends the scan, and after more
// letters and a signature; in both modes.
TEST_P(carve_archive_by_path,
       judges_every_byte_after_a_letter_in_a_long_stretch) {
  const signature_scanner scan = scanner_of(GetParam());
  random_bits random(31);
  const auto stretch = [&](std::size_t kind, std::size_t size) {
    if (kind == 0) return unsettled_stretch(random, size);
    const std::string piece = std::string("RIF").substr(0, kind);
    std::string bytes;
    while (bytes.size() < size) bytes += piece;
    return bytes;
  };
  for (const std::string piece : {"R", "RI", "RIF"}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t offset = 0; offset < 64; ++offset) {
        const std::size_t kind =
            (offset / 4 + static_cast<std::size_t>(byte)) % 4;
        const std::string before = stretch(kind, 200 + offset) + piece;
        const std::string data = before + static_cast<char>(byte) +
                                 stretch(kind, 90) + "RIFF" +
                                 std::string(64, 'y');
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        for (const scan_mode mode : both_modes) {
          for (const std::size_t end : {before.size() + 1, data.size()}) {
            const model_stop expected =
                model_scan(std::string_view(data).substr(0, end));
            const scan_result found = scan(bytes, 0, end, mode);
            const auto where = [&] {
              return "byte " + std::to_string(byte) + " after \"" + piece +
                     "\", " + std::to_string(before.size()) + " in, to " +
                     std::to_string(end) + ", " + name_of(mode);
            };
            ASSERT_EQ(found.at, expected.at) << where();
            ASSERT_EQ(found.state, expected.state) << where();
          }
        }
      }
    }
  }
}

// Each scan says how the next should look: carrying forward after a long
// run that never settles, searching back after a short one; and after a
// plain run of 'R' that the search back counted, as fast as it searches.
// A run's length is counted from its first byte, whichever mode found it.
TEST_P(carve_archive_by_path, a_long_unsettled_run_turns_the_next_scan) {
  const signature_scanner scan = scanner_of(GetParam());
  random_bits random(31);
  // Sized from the turn itself, so that moving it trips nothing here.
  const std::size_t short_length = long_unsettled_run / 6;
  const std::size_t long_length = long_unsettled_run * 12;
  const std::string short_run = "xyz" + unsettled_stretch(random, short_length);
  const std::string long_run = "xyz" + unsettled_stretch(random, long_length);
  const std::string settled = unsettled_stretch(random, long_length) + "x";
  const std::string r_run = "xyz" + std::string(long_length, 'R');
  // After a round of bytes that settle, which the forward carry hands to
  // the search forward: runs of "RI" one byte short of the turn, and just
  // long enough, counted from where they begin, not from that round.
  const auto after_a_round = [](std::size_t run) {
    std::string bytes(64, 'x');
    bytes += 'R';
    for (std::size_t k = 1; k < run; ++k) bytes += "RI"[k % 2];
    return bytes;
  };
  const std::string just_short = after_a_round(long_unsettled_run - 1);
  const std::string just_long = after_a_round(long_unsettled_run);
  const struct {
    const char* what;
    const std::string& before;
    scan_mode mode;
    scan_mode next;
  } rows[] = {
      {"a short run", short_run, scan_mode::search_back,
       scan_mode::search_back},
      {"a short run", short_run, scan_mode::carry_forward,
       scan_mode::search_back},
      {"a long run", long_run, scan_mode::search_back,
       scan_mode::carry_forward},
      {"a long run", long_run, scan_mode::carry_forward,
       scan_mode::carry_forward},
      {"a long run, then a byte that settles", settled,
       scan_mode::carry_forward, scan_mode::search_back},
      {"a long plain run of R", r_run, scan_mode::search_back,
       scan_mode::search_back},
      {"a run one byte short, after a round that settles", just_short,
       scan_mode::carry_forward, scan_mode::search_back},
      {"a run just long enough, after a round that settles", just_long,
       scan_mode::carry_forward, scan_mode::carry_forward},
      {"a run just long enough", just_long, scan_mode::search_back,
       scan_mode::carry_forward},
  };
  for (const auto& row : rows) {
    const std::string data = row.before + "RIFF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const scan_result found = scan(bytes, 0, data.size(), row.mode);
    ASSERT_EQ(found.at, row.before.size()) << row.what;
    EXPECT_EQ(found.next, row.next) << row.what << ", " << name_of(row.mode);
  }
}

const struct {
  const char* what;
  std::string archive;
  files expected;
} carve_rows[] = {
    {"empty archive", "", {}},
    {"no signature", "just some bytes, R I F F", {}},
    {"a signature alone opens nothing", "RIFF", {}},
    {"one byte after the signature", "RIFFx", {"RIFFx"}},
    {"junk dropped, next signature ends the file too",
     "junkRIFFabcRIFFdef",
     {"RIFFabcRIFF", "RIFFdef"}},
    {"trailing signature stays in the file before it",
     "RIFFabcRIFF",
     {"RIFFabcRIFF"}},
    {"an R that breaks a match is lost as a start", "RRIFFx", {}},
    {"an R that breaks a late match is lost too", "RIFRIFFx", {}},
    {"the byte after a signature is never compared",
     "RIFFRIFFx",
     {"RIFFRIFFx"}},
    {"an uncompared signature is copied on",
     "RIFFRIFFxRIFFy",
     {"RIFFRIFFxRIFF", "RIFFy"}},
    {"a broken match resets, the next one counts", "RIFxRIFFz", {"RIFFz"}},
    {"three sounds back to back",
     "RIFFaRIFFbRIFFc",
     {"RIFFaRIFF", "RIFFbRIFF", "RIFFc"}},
    {"text-mode bytes pass unchanged",
     with_nuls("\n\r\x1aRIFF\n\r\x1a\0\r\n"),
     {with_nuls("RIFF\n\r\x1a\0\r\n")}},
    {"lower case is not a signature", "riffxRiffx", {}},
    {"first and fourth bytes alone make no signature",
     "RxxFRIxFRxFFRIFFz",
     {"RIFFz"}},
};

TEST_P(carve_archive_by_path, cuts_files_at_signatures) {
  for (const auto& row : carve_rows) {
    const carve_run run = carve(GetParam(), row.archive);
    EXPECT_EQ(run.status, carve_status::done) << row.what;
    EXPECT_TRUE(same_files(contents(run.output.files), row.expected))
        << row.what;
    EXPECT_TRUE(same_files(contents(model_carve(row.archive)), row.expected))
        << "the model disagrees: " << row.what;
  }
}

// Archives rich in near-signatures: bytes drawn from `alphabet`, with an
// occasional whole signature.
std::string make_archive(random_bits& random, std::size_t size,
                         const std::string& alphabet) {
  std::string bytes;
  while (bytes.size() < size) {
    const std::uint64_t pick = random.next();
    if (pick % 97 == 0) {
      bytes += "RIFF";
    } else {
      bytes += alphabet[pick % alphabet.size()];
    }
  }
  return bytes;
}

// Runs of 'R' of every length up to `longest`, each after a piece that
// leaves the matcher in another state (none, a match under way, one just
// broken) and before a signature or the start of one: whether that counts
// turns on the run's length.
std::string make_r_runs(random_bits& random, std::size_t size,
                        std::size_t longest) {
  static const char* const before[] = {"", "x", "I", "F", "RI", "RIF", "FI"};
  static const char* const after[] = {"RIFF", "IFF", "IF", "F", "RIFFRIFF"};
  std::string bytes;
  while (bytes.size() < size) {
    bytes += before[random.below(std::size(before))];
    bytes.append(random.below(longest + 1), 'R');
    bytes += after[random.below(std::size(after))];
    bytes += static_cast<char>("xyRIF"[random.below(5)]);
  }
  return bytes;
}

// Stretches in which the matcher never settles, of every length up to
// `longest`, each before a signature, the start of one or a byte that
// settles it: whether the signature counts turns on the count of 'R'.
std::string make_unsettled(random_bits& random, std::size_t size,
                           std::size_t longest) {
  static const char* const after[] = {"RIFF", "RIFFx", "IFF", "F", "x", "I"};
  std::string bytes;
  while (bytes.size() < size) {
    bytes += unsettled_stretch(random, random.below(longest + 1));
    bytes += after[random.below(std::size(after))];
  }
  return bytes;
}

// The scan reads no byte from `end` on: each archive here is copied into a
// buffer of exactly its size, which the sanitized build guards, and
// scanned to its end from every start, in both modes, over bytes that
// never settle the matcher, near misses and plain runs, with a signature
// at its very end or one byte short of it.
TEST_P(carve_archive_by_path, reads_nothing_past_the_end) {
  const signature_scanner scan = scanner_of(GetParam());
  random_bits random(37);
  for (std::size_t size = 0; size <= 300; ++size) {
    std::string archive = size % 3 == 0   ? unsettled_stretch(random, size)
                          : size % 3 == 1 ? std::string(size, 'R')
                                          : make_archive(random, size, "RIxF");
    archive.resize(size);
    if (size >= 4 && size % 4 == 0) archive.replace(size - 4, 4, "RIFF");
    if (size >= 5 && size % 4 == 1) archive.replace(size - 5, 4, "RIFF");
    const std::vector<unsigned char> exact(archive.begin(), archive.end());
    for (const scan_mode mode : both_modes) {
      for (std::size_t pos = 0; pos < size; ++pos) {
        const scan_result found = scan(exact.data(), pos, size, mode);
        const model_stop expected =
            model_scan(std::string_view(archive).substr(pos));
        ASSERT_EQ(found.at, pos + expected.at)
            << "size " << size << " from " << pos << ", " << name_of(mode);
        ASSERT_EQ(found.state, expected.state)
            << "size " << size << " from " << pos << ", " << name_of(mode);
      }
    }
  }
}

struct model_row {
  std::string what;
  std::string archive;
  std::vector<std::size_t> blocks;  // the read sizes each carve takes
};

// Small archives rich in near-signatures, read in every block size from
// one byte to past their end, so that signatures fall across reads; and
// large archives, sparse and dense in signature bytes and both in one
// block, read in blocks of several sizes.
std::vector<model_row> make_model_rows() {
  random_bits random(7);
  std::vector<model_row> rows;
  const auto every_size = [&](std::string what, std::string archive) {
    std::vector<std::size_t> blocks;
    for (std::size_t block = 1; block <= archive.size() + 1; ++block) {
      blocks.push_back(block);
    }
    rows.push_back({std::move(what), std::move(archive), blocks});
  };
  for (const auto& row : carve_rows) every_size(row.what, row.archive);
  every_size("near-signatures RIFx", make_archive(random, 1500, "RIFx"));
  every_size("near-signatures RRRRIF", make_archive(random, 1500, "RRRRIF"));
  every_size("near-signatures with NULs",
             make_archive(random, 1500, with_nuls("RIF\0abcdefghij")));
  every_size("first and fourth bytes", make_archive(random, 1500, "RFxRIxF"));
  every_size("runs of R before signatures", make_r_runs(random, 2000, 20));
  every_size("stretches that never settle", make_unsettled(random, 2000, 90));

  random_bits runs(13);
  const std::string long_runs = make_r_runs(runs, 200000, 3000);
  const std::string long_unsettled = make_unsettled(runs, 200000, 5000);
  std::string long_i_and_f;
  while (long_i_and_f.size() < 200000) {
    long_i_and_f += std::string(runs.below(3000), "IF"[runs.below(2)]) + "RIFF";
  }

  random_bits large(11);
  std::string sparse;
  for (int i = 0; i < 300000; ++i) {
    sparse += static_cast<char>(large.next() % 251);
    if (i % 20011 == 0) sparse += "RIFF";
  }
  const std::string dense = make_archive(large, 300000, "RIFxRRyRz");
  const std::string mixed = sparse.substr(0, 100000) + dense.substr(0, 70000) +
                            sparse.substr(100000) + "RIFF";
  for (const auto& [what, archive] :
       {std::pair{"large sparse", sparse}, std::pair{"large dense", dense},
        std::pair{"large mixed", mixed}, std::pair{"long runs of R", long_runs},
        std::pair{"long stretches that never settle", long_unsettled},
        std::pair{"long runs of I and of F", long_i_and_f}}) {
    rows.push_back(
        {what, archive, {1, 3, 4093, 65535, 65536, 65537, archive.size()}});
  }
  return rows;
}

// The fast scan jumps over data; it must still agree with the byte-at-a-time
// matcher whatever the read sizes.
TEST_P(carve_archive_by_path, agrees_with_the_byte_model_for_every_read_size) {
  static const std::vector<model_row> rows = make_model_rows();
  for (const model_row& row : rows) {
    const files expected = contents(model_carve(row.archive));
    for (const std::size_t block : row.blocks) {
      const carve_run run = carve(GetParam(), row.archive, block);
      ASSERT_EQ(run.status, carve_status::done) << row.what;
      ASSERT_TRUE(same_files(contents(run.output.files), expected))
          << row.what << ", block size " << block;
    }
  }
}

TEST(carve_archive, output_failures_stop_at_the_next_file) {
  const std::string archive = "RIFFaRIFFbRIFFc";
  const struct {
    const char* what;
    std::size_t fail_create, fail_close, fail_write_after;
    carve_status status;
    files expected;
  } rows[] = {
      {"first create fails", 1, 0, 0, carve_status::create_failed, {}},
      {"second create fails, first file kept",
       2,
       0,
       0,
       carve_status::create_failed,
       {"RIFFaRIFF"}},
      {"close of the first file fails",
       0,
       1,
       0,
       carve_status::create_failed,
       {"RIFFaRIFF"}},
      {"close of the second file fails",
       0,
       2,
       0,
       carve_status::create_failed,
       {"RIFFaRIFF", "RIFFbRIFF"}},
      {"a failed write is carried to the next switch",
       0,
       0,
       1,
       carve_status::create_failed,
       {"RIFF"}},
      {"the last file is left open for the caller to close",
       0,
       0,
       0,
       carve_status::done,
       {"RIFFaRIFF", "RIFFbRIFF", "RIFFc"}},
  };
  for (const auto& row : rows) {
    memory_archive source(archive);
    fake_output output;
    output.fail_create = row.fail_create;
    output.fail_close = row.fail_close;
    output.fail_write_after = row.fail_write_after;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter), row.status) << row.what;
    EXPECT_TRUE(same_files(contents(output.files), row.expected)) << row.what;
    if (row.status == carve_status::done) {
      EXPECT_EQ(output.open_files, 1u) << row.what;
    }
  }
}

TEST(carve_archive, read_error_keeps_what_was_read) {
  const struct {
    const char* what;
    std::size_t block, fail_at;
    files expected;
  } rows[] = {
      {"first read fails", 4, 0, {}},
      {"fails inside the first file", 4, 10, {"RIFFabcd"}},
      {"fails inside the second file", 4, 17, {"RIFFabcdRIFF", "RIFFefgh"}},
      {"fails at the end", 4, 18, {"RIFFabcdRIFF", "RIFFefghij"}},
  };
  for (const auto& row : rows) {
    memory_archive source("RIFFabcdRIFFefghij", {row.block}, row.fail_at);
    fake_output output;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter), carve_status::read_failed)
        << row.what;
    EXPECT_TRUE(same_files(contents(output.files), row.expected)) << row.what;
  }
}

// Bytes the archive lent and then lost (a mapped file cut short) are asked
// about at the end of each block and before each close: what came from
// them is taken back, what was kept before stays, and the carve ends on a
// read failure. Blocks: "junkRI" "FFabcd" "RIFFef" "gh".
TEST(carve_archive, takes_back_what_came_from_lost_bytes) {
  const struct {
    const char* what;
    std::size_t lose_after;  // the read whose bytes are lost; 0: none
    carve_status status;
    files expected;
  } rows[] = {
      {"nothing lost", 0, carve_status::done, {"RIFFabcdRIFF", "RIFFefgh"}},
      {"lost in the block that starts the first signature",
       1,
       carve_status::read_failed,
       {""}},
      {"lost in the block that opens the first file",
       2,
       carve_status::read_failed,
       {""}},
      {"lost in a block that ends a file: asked before its close",
       3,
       carve_status::read_failed,
       {"RIFFabcd"}},
      {"lost in the last block",
       4,
       carve_status::read_failed,
       {"RIFFabcdRIFF", "RIFFef"}},
  };
  for (const auto& row : rows) {
    memory_archive source("junkRIFFabcdRIFFefgh", {6});
    source.lose_after = row.lose_after;
    fake_output output;
    file_counter counter;
    EXPECT_EQ(carve_archive(source, output, counter), row.status) << row.what;
    EXPECT_TRUE(same_files(contents(output.files), row.expected)) << row.what;
    EXPECT_EQ(output.close(), row.status == carve_status::done) << row.what;
  }
}

}  // namespace
