// Times the scan alone: `carve_archive` over archives held in memory, lent
// in blocks of the size this system's archive reader lends, with the writes
// thrown away, once over each search path this processor can run. Each run's
// files are counted against the generator's index, so a fast wrong scan cannot
// pass. It ends by saying, for each goal of docs/DEVELOPING.md, met or
// missed, with the figure it was judged by.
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

// Whether one carve over `path` makes the files of the index.
bool carve_is_right(search_path path, const std::vector<unsigned char>& archive,
                    const std::vector<std::uint64_t>& cuts) {
  memory_blocks source(archive);
  counting_sink sink;
  file_counter counter;
  return carve_archive_by(path, source, sink, counter) == carve_status::done &&
         carve_is_whole(sink, cuts, archive.size());
}

// Seconds of each timed run, after one untimed; empty if a run was wrong.
std::vector<double> time_scans(search_path path,
                               const std::vector<unsigned char>& archive,
                               const std::vector<std::uint64_t>& cuts) {
  std::vector<double> seconds;
  for (int run = 0; run <= runs; ++run) {
    memory_blocks source(archive);
    counting_sink sink;
    file_counter counter;
    const auto start = std::chrono::steady_clock::now();
    const carve_status status = carve_archive_by(path, source, sink, counter);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    if (status != carve_status::done ||
        !carve_is_whole(sink, cuts, archive.size())) {
      return {};
    }
    if (run > 0) seconds.push_back(took.count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds;
}

// One archive's median rate on one path, in GB/s.
struct measured {
  std::string archive;
  std::size_t signatures;
  search_path path;
  double rate;
};

bool bench_archive(const char* name, const char* archive_path,
                   const char* index_path, std::vector<measured>& results) {
  std::vector<unsigned char> archive;
  std::vector<std::uint64_t> cuts;
  if (!read_file(archive_path, archive) || !read_index(index_path, cuts)) {
    std::fprintf(stderr, "scan_bench: cannot read %s or %s\n", archive_path,
                 index_path);
    return false;
  }
  for (const search_path path : runnable_search_paths()) {
    const std::string path_name(name_of(path));
    if (runs == 0 && carve_is_right(path, archive, cuts)) {
      std::printf("%-10s %-6s carves every sound whole\n", name,
                  path_name.c_str());
      continue;
    }
    const std::vector<double> seconds =
        runs == 0 ? std::vector<double>{} : time_scans(path, archive, cuts);
    if (seconds.empty()) {
      std::fprintf(stderr, "scan_bench: the %s scan of %s is wrong\n",
                   path_name.c_str(), name);
      return false;
    }
    const auto rate = [&](double s) { return archive.size() / s / 1e9; };
    results.push_back(
        {name, cuts.size(), path, rate(seconds[seconds.size() / 2])});
    std::printf("%-10s %-6s %6.1f GB/s  (%.1f to %.1f)\n", name,
                path_name.c_str(), rate(seconds[seconds.size() / 2]),
                rate(seconds.back()), rate(seconds.front()));
  }
  return true;
}

// The rate of `archive` on `path`, or a negative one where it was not run.
double rate_of(const std::vector<measured>& results, const std::string& archive,
               search_path path) {
  for (const measured& m : results) {
    if (m.archive == archive && m.path == path) return m.rate;
  }
  return -1;
}

// Says whether every archive ran at least `floor` GB/s on `path`. An archive
// with at least as many signatures as the tiny one, the tiny one too, also
// meets it at the tiny one's rate, where that is lower: the cost of each
// signature bounds them. Returns whether the goal was met.
bool judge(const std::vector<measured>& results, search_path path, double floor,
           const std::string& goal) {
  const double tiny = rate_of(results, "tiny", path);
  std::size_t tiny_signatures = 0;
  for (const measured& m : results) {
    if (m.archive == "tiny") tiny_signatures = m.signatures;
  }
  const measured* slowest = nullptr;
  std::vector<std::string> short_of;
  for (const measured& m : results) {
    if (m.path != path) continue;
    if (slowest == nullptr || m.rate < slowest->rate) slowest = &m;
    const bool held_to_tiny = tiny > 0 && m.signatures >= tiny_signatures;
    const double needed = held_to_tiny ? std::min(floor, tiny) : floor;
    if (m.rate < needed) {
      char figure[96];
      std::snprintf(figure, sizeof figure, "%s %.2f", m.archive.c_str(),
                    m.rate);
      short_of.push_back(figure);
    }
  }
  if (slowest == nullptr) return true;
  std::printf("  %-6s %s (%.2f GB/s): ", std::string(name_of(path)).c_str(),
              goal.c_str(), floor);
  if (short_of.empty()) {
    std::printf("met; the slowest, %s, %.2f\n", slowest->archive.c_str(),
                slowest->rate);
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
// archive at least a third as fast as the realistic one; the chosen path at
// least 12 GB/s in the 64-bit Linux build, and the chosen and SSE2 paths at
// least 8 in the 32-bit Windows build; the word path at least 2 in both.
bool judge_goals(const std::vector<measured>& results) {
  std::printf("\nThe goals, each archive judged by its median:\n");
  bool met = true;
  const std::vector<search_path> paths = runnable_search_paths();
  for (const search_path path : paths) {
    const double realistic = rate_of(results, "realistic", path);
    if (realistic < 0) {
      std::printf(
          "  %-6s a third of realistic: not judged, no realistic "
          "archive\n",
          std::string(name_of(path)).c_str());
      continue;
    }
    met = judge(results, path, realistic / 3,
                "every archive a third as fast as realistic") &&
          met;
  }
#ifdef _WIN32
  const double chosen_floor = 8;
#else
  const double chosen_floor = 12;
#endif
  const search_path chosen = chosen_search_path();
  if (chosen != search_path::words) {
    met = judge(results, chosen, chosen_floor,
                "every archive on the chosen path") &&
          met;
  }
#ifdef _WIN32
  if (chosen != search_path::sse2 &&
      std::find(paths.begin(), paths.end(), search_path::sse2) != paths.end()) {
    met = judge(results, search_path::sse2, 8, "every archive") && met;
  }
#endif
  met = judge(results, search_path::words, 2, "every archive") && met;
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
  if (check_only) {
    std::printf(
        "%d-bit build; the scan takes %s. Each path carves each "
        "archive once, checked, not timed:\n",
        static_cast<int>(sizeof(void*) * 8),
        std::string(name_of(chosen_search_path())).c_str());
    for (int arg = 1; arg < argc; arg += 3) {
      std::vector<measured> unused;
      if (!bench_archive(argv[arg], argv[arg + 1], argv[arg + 2], unused)) {
        return 1;
      }
    }
    return 0;
  }
  std::printf(
      "%d-bit build, lent in blocks of %lu KiB; the scan takes %s. Median "
      "of %d runs, and the slowest to the fastest:\n",
      static_cast<int>(sizeof(void*) * 8),
      static_cast<unsigned long>(platform::archive_file::largest_lend() / 1024),
      std::string(name_of(chosen_search_path())).c_str(), runs);
  std::vector<measured> results;
  for (int arg = 1; arg < argc; arg += 3) {
    if (!bench_archive(argv[arg], argv[arg + 1], argv[arg + 2], results)) {
      return 1;
    }
  }
  judge_goals(results);
  return 0;
}
