// Writes a synthetic sound archive, the same bytes for the same arguments:
// a header, then WAV sounds with junk records between them, as a game
// archive holds them. With --index, the offset of every sound's signature
// goes to FILE, one decimal number a line: the cuts that a correct carve
// makes. A mode makes bytes that are hard for a scanner instead of sounds:
//   --dense      every byte 'R' half of the time
//   --near-miss  'R' half of the time, 'I' and 'F' each a fifth, the rest
//                anything: near signatures everywhere
//   --rixf       "RIxF" over and over: a signature's first and fourth byte
//                every four positions
//   --all-r      nothing but 'R', with a signature every 8 MiB straight
//                after a run of them
//   --long-i     sounds of a thousand 'I' each, straight after one another
//   --long-f     the same of 'F'
//   --unsettled  sounds of about 4000 bytes of 'R', 'I' and 'F' in which
//                the matcher never settles, straight after one another
//   --tiny       real sounds of about a kilobyte each, so that a carver's
//                cost per file shows
//
//   make_archive [MODE] [--index FILE] SIZE SEED OUT
//
// SIZE is in bytes, or with a K, M or G suffix (binary units).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/random_bits.h"

namespace {

constexpr std::uint32_t sample_rate = 22050;
constexpr std::uint64_t smallest_sound = 2 * 1024;
constexpr std::uint64_t largest_sound = 2 * 1024 * 1024;
constexpr std::uint64_t largest_junk = 4096;

void put_u16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
  put_u16(out, value & 0xffff);
  put_u16(out, value >> 16);
}

void put_text(std::vector<unsigned char>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text));
}

// A mono 16-bit PCM WAV of `size` bytes: a decaying tone, a falling sweep or
// a burst of noise, all in integer arithmetic.
std::vector<unsigned char> make_sound(random_bits& random, std::uint64_t size) {
  const auto data_size = static_cast<std::uint32_t>((size - 44) & ~1ull);
  std::vector<unsigned char> out;
  out.reserve(44 + data_size);
  put_text(out, "RIFF");
  put_u32(out, 36 + data_size);
  put_text(out, "WAVEfmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_text(out, "data");
  put_u32(out, data_size);

  const std::uint64_t kind = random.below(3);
  std::uint64_t step = (random.between(200, 1200) << 32) / sample_rate;
  std::uint32_t phase = 0;
  std::int64_t amplitude = 12000;
  const std::uint32_t samples = data_size / 2;
  for (std::uint32_t i = 0; i < samples; ++i) {
    phase += static_cast<std::uint32_t>(step);
    // A triangle wave from the phase, in -32768..32767.
    const std::int64_t triangle =
        (phase < 0x80000000u
             ? static_cast<std::int64_t>(phase >> 15)
             : 0x1ffff - static_cast<std::int64_t>(phase >> 15)) -
        0x8000;
    std::int64_t value =
        kind == 2 ? static_cast<std::int64_t>(random.below(65536)) - 32768
                  : triangle / 2;
    if (kind == 1 && i % 64 == 0) step -= step / 256;
    value = value * amplitude / 32768;
    if (i % 256 == 0) amplitude -= amplitude / 64;
    put_u16(out, static_cast<std::uint32_t>(value) & 0xffff);
  }
  out.resize(size, 0);
  return out;
}

enum class archive_kind {
  realistic,
  dense,
  near_miss,
  rixf,
  all_r,
  long_i,
  long_f,
  unsettled,
  tiny
};

// Bytes of a kind made to be hard, at `offset` in the archive, after the
// byte `previous`.
unsigned char hard_byte(archive_kind kind, random_bits& random,
                        std::uint64_t offset, unsigned char previous) {
  const std::uint64_t bits = random.next();
  switch (kind) {
    case archive_kind::dense:
      return static_cast<unsigned char>(bits & 256 ? 'R' : bits);
    case archive_kind::near_miss: {
      const std::uint64_t tenth = (bits >> 8) % 10;
      return static_cast<unsigned char>(tenth < 5   ? 'R'
                                        : tenth < 7 ? 'I'
                                        : tenth < 9 ? 'F'
                                                    : bits);
    }
    case archive_kind::rixf:
      return static_cast<unsigned char>("RIxF"[offset % 4]);
    case archive_kind::all_r: return 'R';
    case archive_kind::long_i: return 'I';
    case archive_kind::long_f: return 'F';
    // A step of the walk in which the matcher never settles: after 'R'
    // comes 'R' or 'I', after 'I' 'R' or 'F', after 'F' only 'R'.
    case archive_kind::unsettled:
      return previous == 'F'   ? 'R'
             : bits & 256      ? 'R'
             : previous == 'R' ? 'I'
             : previous == 'I' ? 'F'
                               : 'R';
    default: return static_cast<unsigned char>(bits);
  }
}

bool is_hard(archive_kind kind) {
  return kind != archive_kind::realistic && kind != archive_kind::tiny;
}

// Whether a matcher is within a match at the end of a sound: from its
// signature on, the byte after it is never compared, and the byte model
// steps over the rest. A sound that is would hide the next one's
// signature.
bool matcher_busy_after(const std::vector<unsigned char>& sound) {
  int state = 0;
  for (std::size_t i = 5; i < sound.size(); ++i) {
    state = sound[i] == "RIFF"[state] ? state + 1 : 0;
  }
  return state != 0;
}

// Junk of the archive's kind: random bytes, or the mode's hard bytes.
std::vector<unsigned char> make_junk(random_bits& random, std::uint64_t size,
                                     archive_kind kind, std::uint64_t offset) {
  std::vector<unsigned char> out(size);
  for (std::uint64_t i = 0; i < size; ++i) {
    out[i] = is_hard(kind)
                 ? hard_byte(kind, random, offset + i, i > 0 ? out[i - 1] : 0)
                 : static_cast<unsigned char>(random.next());
  }
  return out;
}

// Appends records to the archive file. Signatures are only where sounds
// begin: any other "RIFF" (also across two records) is broken, and each
// record that comes before a sound ends in a byte that cannot be part of a
// signature, so that no sound is lost to the scanner and the index is exact.
class archive_writer {
 public:
  archive_writer(std::FILE* file, std::FILE* index)
      : file_(file), index_(index) {}

  // Sounds follow one another with no junk between, each of an odd length
  // of 'R' after its signature, so that the matcher is free again at the
  // next one: the run of 'R' before it is then matched and broken in pairs.
  void join_sounds() { joined_sounds_ = true; }

  void add(std::vector<unsigned char> record, bool is_sound) {
    std::vector<unsigned char> joined(tail_.begin(), tail_.end());
    joined.insert(joined.end(), record.begin(), record.end());
    for (std::size_t i = 0; i + 4 <= joined.size(); ++i) {
      const bool intended = is_sound && i == tail_.size();
      if (!intended && std::memcmp(&joined[i], "RIFF", 4) == 0) {
        joined[i + 3] = 'f';
      }
    }
    record.assign(joined.begin() + static_cast<long>(tail_.size()),
                  joined.end());
    if (!is_sound && !record.empty() && !joined_sounds_) record.back() = 0;
    const std::size_t keep = std::min<std::size_t>(3, joined.size());
    tail_.assign(joined.end() - static_cast<long>(keep), joined.end());
    if (is_sound && index_ != nullptr) {
      ok_ = ok_ && std::fprintf(index_, "%llu\n",
                                static_cast<unsigned long long>(written_)) > 0;
    }
    written_ += record.size();
    ok_ = ok_ &&
          std::fwrite(record.data(), 1, record.size(), file_) == record.size();
  }

  std::uint64_t written() const { return written_; }
  bool ok() const { return ok_; }

 private:
  std::FILE* file_;
  std::FILE* index_;
  std::vector<unsigned char> tail_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
  bool joined_sounds_ = false;
};

// The sizes of sounds and of the junk between them.
struct layout {
  std::uint64_t smallest_sound, largest_sound, smallest_gap, largest_gap;
  bool log_scale;  // sizes spread evenly on a log scale, or evenly
};

// On a log scale, small sounds are the most common.
std::uint64_t pick_sound_size(random_bits& random, const layout& sizes) {
  if (!sizes.log_scale) {
    return random.between(sizes.smallest_sound, sizes.largest_sound);
  }
  std::uint64_t size = sizes.smallest_sound << random.below(11);
  size += random.below(size);
  return std::min(sizes.largest_sound, size);
}

bool parse_size(const char* text, std::uint64_t& size) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return false;
  std::uint64_t unit = 1;
  if (*end == 'K' || *end == 'k') unit = 1ull << 10;
  if (*end == 'M' || *end == 'm') unit = 1ull << 20;
  if (*end == 'G' || *end == 'g') unit = 1ull << 30;
  if (unit != 1) ++end;
  size = value * unit;
  return *end == '\0';
}

// What the command line asks for.
struct options {
  archive_kind kind = archive_kind::realistic;
  const char* index_name = nullptr;
  std::uint64_t size = 0;
  std::uint64_t seed = 0;
  const char* out_name = nullptr;
};

bool parse_options(int argc, char** argv, options& chosen) {
  static const struct {
    const char* name;
    archive_kind kind;
  } modes[] = {{"--dense", archive_kind::dense},
               {"--near-miss", archive_kind::near_miss},
               {"--rixf", archive_kind::rixf},
               {"--all-r", archive_kind::all_r},
               {"--long-i", archive_kind::long_i},
               {"--long-f", archive_kind::long_f},
               {"--unsettled", archive_kind::unsettled},
               {"--tiny", archive_kind::tiny}};
  int arg = 1;
  bool mode_given = false;
  for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--index") == 0 && arg + 1 < argc) {
      chosen.index_name = argv[++arg];
      continue;
    }
    const auto mode = std::find_if(
        std::begin(modes), std::end(modes),
        [&](const auto& m) { return std::strcmp(argv[arg], m.name) == 0; });
    if (mode == std::end(modes) || mode_given) return false;
    chosen.kind = mode->kind;
    mode_given = true;
  }
  if (argc - arg != 3 || !parse_size(argv[arg], chosen.size) ||
      !parse_size(argv[arg + 1], chosen.seed)) {
    return false;
  }
  chosen.out_name = argv[arg + 2];
  return true;
}

// The header, then sounds and the junk between them until `size` bytes.
void write_archive(const options& chosen, archive_writer& archive) {
  random_bits random(chosen.seed);
  const std::uint64_t size = chosen.size;
  const archive_kind kind = chosen.kind;
  constexpr std::uint64_t joined_sound = 8 * 1024 * 1024 + 1;
  const bool joined =
      kind == archive_kind::all_r || kind == archive_kind::long_i ||
      kind == archive_kind::long_f || kind == archive_kind::unsettled;
  const layout sizes =
      kind == archive_kind::tiny ? layout{600, 1800, 16, 256, false}
      : kind == archive_kind::all_r
          ? layout{joined_sound, joined_sound, 0, 0, false}
      : kind == archive_kind::unsettled ? layout{3000, 5000, 0, 0, false}
      : joined
          ? layout{1004, 1004, 0, 0, false}
          : layout{smallest_sound,
                   std::max(smallest_sound, std::min(largest_sound, size / 16)),
                   16, largest_junk, true};
  if (joined) archive.join_sounds();

  std::vector<unsigned char> header;
  put_text(header, "SFXRES");
  const auto junk =
      make_junk(random, random.between(64, 512), kind, header.size());
  header.insert(header.end(), junk.begin(), junk.end());
  header.resize(std::min<std::uint64_t>(header.size(), size));
  // The matcher is free after the header, whatever the mode.
  if (!header.empty()) header.back() = 0;
  archive.add(header, false);
  while (archive.written() < size) {
    const std::uint64_t left = size - archive.written();
    const std::uint64_t sound = pick_sound_size(random, sizes);
    const std::uint64_t gap =
        random.between(sizes.smallest_gap, sizes.largest_gap);
    if (sound + gap > left) {
      archive.add(make_junk(random, left, kind, archive.written()), false);
      break;
    }
    std::vector<unsigned char> wav =
        is_hard(kind) ? make_junk(random, sound, kind, archive.written())
                      : make_sound(random, sound);
    if (is_hard(kind)) std::memcpy(wav.data(), "RIFF", 4);
    // The matcher must be idle where the next sound's signature begins.
    if (kind == archive_kind::unsettled && matcher_busy_after(wav)) {
      wav.push_back('R');
    }
    archive.add(std::move(wav), true);
    if (gap > 0) {
      archive.add(make_junk(random, gap, kind, archive.written()), false);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  options chosen;
  if (!parse_options(argc, argv, chosen)) {
    std::fprintf(stderr,
                 "usage: make_archive [--dense | --near-miss | --rixf | "
                 "--all-r | --long-i | --long-f | --unsettled | --tiny] "
                 "[--index FILE] SIZE SEED OUT\n");
    return 2;
  }
  std::FILE* file = std::fopen(chosen.out_name, "wb");
  std::FILE* index =
      chosen.index_name ? std::fopen(chosen.index_name, "w") : nullptr;
  if (file == nullptr || (chosen.index_name != nullptr && index == nullptr)) {
    std::fprintf(stderr, "make_archive: cannot create %s\n",
                 file == nullptr ? chosen.out_name : chosen.index_name);
    if (file != nullptr) std::fclose(file);
    return 1;
  }
  archive_writer archive(file, index);
  write_archive(chosen, archive);
  const bool closed = std::fclose(file) == 0;
  const bool index_closed = index == nullptr || std::fclose(index) == 0;
  if (!archive.ok() || !closed || !index_closed) {
    std::fprintf(stderr, "make_archive: cannot write %s\n", chosen.out_name);
    return 1;
  }
  return 0;
}
