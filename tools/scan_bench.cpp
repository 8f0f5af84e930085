// Times the scan alone: `carve_archive` over archives held in memory, lent
// in blocks of the size this system's archive reader lends, with the writes
// thrown away, once over each search path this processor can run. Each run's
// files are counted against the generator's index, so a fast wrong scan cannot
// pass. The runs of each archive take turns with runs of the realistic one,
// where it is given, so that each is compared with the realistic archive
// timed beside it, not minutes before: the machine's speed may change
// within a run. It ends by saying, for each goal of docs/DEVELOPING.md,
// met or missed, with the figure it was judged by.
//
//   scan_bench [--check] NAME ARCHIVE INDEX [NAME ARCHIVE INDEX ...]
//
// With --check, each path carves each archive once and is only checked, as
// under an emulator, whose speed is not the processor's.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "carve/scanner.h"
#include "carve/signature_search.h"
#include "platform/archive_file.h"

namespace {

// Timed runs of each scan, after one untimed; none with --check.
int runs = 7;

// Lends the archive's bytes in place, block by block.
class memory_blocks final : public byte_source {
 public:
  explicit memory_blocks(const std::vector<unsigned char>& bytes)
      : bytes_(bytes) {}

  std::ptrdiff_t next(const unsigned char*& data) override {
    const std::size_t size = std::min(block_size_, bytes_.size() - offset_);
    data = bytes_.data() + offset_;
    offset_ += size;
    return static_cast<std::ptrdiff_t>(size);
  }
  bool lent_bytes_intact() override { return true; }

 private:
  const std::vector<unsigned char>& bytes_;
  const std::size_t block_size_ = platform::archive_file::largest_lend();
  std::size_t offset_ = 0;
};

// Counts what it is given and keeps nothing.
class counting_sink final : public file_sink {
 public:
  bool create(const std::string&) override {
    ++files;
    return true;
  }
  void write(const unsigned char*, std::size_t size) override { bytes += size; }
  void keep() override {}
  void take_back() override {}
  bool close() override { return true; }

  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// The generator's cuts, one offset a line.
bool read_index(const std::string& path, std::vector<std::uint64_t>& cuts) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  unsigned long long offset = 0;
  while (std::fscanf(file, "%llu", &offset) == 1) cuts.push_back(offset);
  std::fclose(file);
  return !cuts.empty();
}

// A correct carve makes one file a cut, and writes every byte from the
// first cut on, plus the four of each later signature once more.
bool carve_is_whole(const counting_sink& sink,
                    const std::vector<std::uint64_t>& cuts,
                    std::uint64_t archive_size) {
  const std::uint64_t expected_bytes =
      archive_size - cuts.front() + 4 * (cuts.size() - 1);
  return sink.files == cuts.size() && sink.bytes == expected_bytes;
}

// A loaded archive and its generator's cuts.
struct archive_data {
  std::vector<unsigned char> bytes;
  std::vector<std::uint64_t> cuts;
};

// Seconds of one carve of `archive` on `path`, or a negative figure if it
// did not make the files of the index.
double time_carve(search_path path, const archive_data& archive) {
  memory_blocks source(archive.bytes);
  counting_sink sink;
  file_counter counter;
  const auto start = std::chrono::steady_clock::now();
  const carve_status status = carve_archive_by(path, source, sink, counter);
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  if (status != carve_status::done ||
      !carve_is_whole(sink, archive.cuts, archive.bytes.size())) {
    return -1;
  }
  return took.count();
}

// The sorted seconds of each timed run of `archive`, after one untimed,
// and of `beside`, where given, in turns with it; both empty if a run was
// wrong.
struct timed {
  std::vector<double> seconds;
  std::vector<double> beside;
};

timed time_scans(search_path path, const archive_data& archive,
                 const archive_data* beside) {
  timed out;
  for (int run = 0; run <= runs; ++run) {
    const double took = time_carve(path, archive);
    const double took_beside = beside ? time_carve(path, *beside) : 0;
    if (took < 0 || took_beside < 0) return {};
    if (run == 0) continue;
    out.seconds.push_back(took);
    if (beside) out.beside.push_back(took_beside);
  }
  std::sort(out.seconds.begin(), out.seconds.end());
  std::sort(out.beside.begin(), out.beside.end());
  return out;
}

// One archive's median rate on one path, in GB/s, and the realistic
// archive's, timed beside it (its own, for the realistic one; negative
// where there is none).
struct measured {
  std::string archive;
  std::size_t signatures;
  search_path path;
  double rate;
  double realistic_beside;
};

bool load_archive(const char* archive_path, const char* index_path,
                  archive_data& archive) {
  if (!read_file(archive_path, archive.bytes) ||
      !read_index(index_path, archive.cuts)) {
    std::fprintf(stderr, "scan_bench: cannot read %s or %s\n", archive_path,
                 index_path);
    return false;
  }
  return true;
}

// Times, or with --check only checks, every path on one archive, in turns
// with `realistic` where it is given and is another archive.
bool bench_archive(const char* name, const archive_data& archive,
                   const archive_data* realistic,
                   std::vector<measured>& results) {
  for (const search_path path : runnable_search_paths()) {
    const std::string path_name(name_of(path));
    if (runs == 0 && time_carve(path, archive) >= 0) {
      std::printf("%-10s %-6s carves every sound whole\n", name,
                  path_name.c_str());
      continue;
    }
    const timed times =
        runs == 0 ? timed{} : time_scans(path, archive, realistic);
    if (times.seconds.empty()) {
      std::fprintf(stderr, "scan_bench: the %s scan of %s is wrong\n",
                   path_name.c_str(), name);
      return false;
    }
    const auto rate = [](const archive_data& of, double s) {
      return of.bytes.size() / s / 1e9;
    };
    const double median =
        rate(archive, times.seconds[times.seconds.size() / 2]);
    double beside = -1;
    if (realistic) {
      beside = rate(*realistic, times.beside[times.beside.size() / 2]);
    } else if (std::string(name) == "realistic") {
      beside = median;
    }
    results.push_back({name, archive.cuts.size(), path, median, beside});
    std::printf("%-10s %-6s %6.1f GB/s  (%.1f to %.1f)", name,
                path_name.c_str(), median, rate(archive, times.seconds.back()),
                rate(archive, times.seconds.front()));
    if (realistic) std::printf("  realistic beside it %.1f", beside);
    std::printf("\n");
  }
  return true;
}

// The tiny archive's rate on `path`, taken to the speed the machine had
// when `m` was timed, by the realistic archive timed beside each; or a
// negative one where there is no tiny archive or `m` has fewer signatures.
// An archive with at least as many signatures as the tiny one, the tiny one
// too, meets a goal at that rate: the cost of each signature bounds them.
double tiny_rate_for(const std::vector<measured>& results, const measured& m) {
  for (const measured& tiny : results) {
    if (tiny.archive != "tiny" || tiny.path != m.path) continue;
    if (m.signatures < tiny.signatures) return -1;
    if (tiny.realistic_beside > 0 && m.realistic_beside > 0) {
      return tiny.rate * m.realistic_beside / tiny.realistic_beside;
    }
    return tiny.rate;
  }
  return -1;
}

// Says whether every archive on `path` ran at least as fast as `needed`
// asks of it, the tiny one's rate (`tiny_rate_for`) where that is lower,
// and which came nearest. Returns whether the goal was met.
template <typename needed_of>
bool judge(const std::vector<measured>& results, search_path path,
           const std::string& goal, needed_of needed_for) {
  const measured* nearest = nullptr;
  double nearest_needed = 0;
  std::vector<std::string> short_of;
  for (const measured& m : results) {
    if (m.path != path) continue;
    double needed = needed_for(m);
    const double tiny = tiny_rate_for(results, m);
    if (tiny > 0) needed = std::min(needed, tiny);
    if (nearest == nullptr ||
        m.rate / needed < nearest->rate / nearest_needed) {
      nearest = &m;
      nearest_needed = needed;
    }
    if (m.rate < needed) {
      char figure[96];
      std::snprintf(figure, sizeof figure, "%s %.2f against %.2f",
                    m.archive.c_str(), m.rate, needed);
      short_of.push_back(figure);
    }
  }
  if (nearest == nullptr) return true;
  std::printf("  %-6s %s: ", std::string(name_of(path)).c_str(), goal.c_str());
  if (short_of.empty()) {
    std::printf("met; the nearest, %s, %.2f against %.2f\n",
                nearest->archive.c_str(), nearest->rate, nearest_needed);
    return true;
  }
  std::printf("MISSED by");
  for (std::size_t i = 0; i < short_of.size(); ++i) {
    std::printf("%s %s", i == 0 ? "" : ",", short_of[i].c_str());
  }
  std::printf("\n");
  return false;
}

// The goals of docs/DEVELOPING.md for this build: on every path, every
// archive at least a third as fast as the realistic one timed beside it;
// the chosen path at least 12 GB/s in the 64-bit Linux build, and the
// chosen and SSE2 paths at least 8 in the 32-bit Windows build; the word
// path at least 2 in both.
bool judge_goals(const std::vector<measured>& results) {
  std::printf(
      "\nThe goals, each archive judged by its median, against its goal "
      "or the tiny archive's rate:\n");
  bool met = true;
  const std::vector<search_path> paths = runnable_search_paths();
  for (const search_path path : paths) {
    const bool has_realistic =
        std::any_of(results.begin(), results.end(), [&](const measured& m) {
          return m.path == path && m.realistic_beside > 0;
        });
    if (!has_realistic) {
      std::printf(
          "  %-6s a third of realistic: not judged, no realistic "
          "archive\n",
          std::string(name_of(path)).c_str());
      continue;
    }
    met = judge(results, path,
                "every archive a third as fast as realistic beside it",
                [](const measured& m) { return m.realistic_beside / 3; }) &&
          met;
  }
#ifdef _WIN32
  const double chosen_floor = 8;
#else
  const double chosen_floor = 12;
#endif
  const auto at_least = [](double floor) {
    return [floor](const measured&) { return floor; };
  };
  const search_path chosen = chosen_search_path();
  char goal[64];
  std::snprintf(goal, sizeof goal,
                "every archive on the chosen path, %.0f GB/s", chosen_floor);
  if (chosen != search_path::words) {
    met = judge(results, chosen, goal, at_least(chosen_floor)) && met;
  }
#ifdef _WIN32
  if (chosen != search_path::sse2 &&
      std::find(paths.begin(), paths.end(), search_path::sse2) != paths.end()) {
    met = judge(results, search_path::sse2, "every archive, 8 GB/s",
                at_least(8)) &&
          met;
  }
#endif
  met = judge(results, search_path::words, "every archive, 2 GB/s",
              at_least(2)) &&
        met;
  std::printf("%s\n", met ? "All goals met." : "Some goals missed.");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check_only = argc > 1 && std::string(argv[1]) == "--check";
  if (check_only) {
    runs = 0;
    --argc;
    ++argv;
  }
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: scan_bench [--check] NAME ARCHIVE INDEX "
                 "[NAME ARCHIVE INDEX ...]\n");
    return 2;
  }
  // The realistic archive stays loaded, to be timed beside every other.
  archive_data realistic;
  bool has_realistic = false;
  for (int arg = 1; arg < argc && !check_only; arg += 3) {
    if (std::string(argv[arg]) != "realistic") continue;
    if (!load_archive(argv[arg + 1], argv[arg + 2], realistic)) return 1;
    has_realistic = true;
    break;
  }
  if (check_only) {
    std::printf(
        "%d-bit build; the scan takes %s. Each path carves each "
        "archive once, checked, not timed:\n",
        static_cast<int>(sizeof(void*) * 8),
        std::string(name_of(chosen_search_path())).c_str());
  } else {
    std::printf(
        "%d-bit build, lent in blocks of %lu KiB; the scan takes %s. Median "
        "of %d runs, and the slowest to the fastest%s:\n",
        static_cast<int>(sizeof(void*) * 8),
        static_cast<unsigned long>(platform::archive_file::largest_lend() /
                                   1024),
        std::string(name_of(chosen_search_path())).c_str(), runs,
        has_realistic ? "; each archive's runs take turns with the realistic "
                        "one's, whose median is beside it"
                      : "");
  }
  std::vector<measured> results;
  for (int arg = 1; arg < argc; arg += 3) {
    const bool is_realistic = std::string(argv[arg]) == "realistic";
    archive_data loaded;
    if (!(is_realistic && has_realistic) &&
        !load_archive(argv[arg + 1], argv[arg + 2], loaded)) {
      return 1;
    }
    const archive_data& archive =
        is_realistic && has_realistic ? realistic : loaded;
    if (!bench_archive(argv[arg], archive,
                       has_realistic && !is_realistic ? &realistic : nullptr,
                       results)) {
      return 1;
    }
  }
  if (check_only) return 0;
  judge_goals(results);
  return 0;
}
