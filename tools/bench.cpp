// Times whole runs of the tool against `cp` of the same archive (the floor:
// one read and one write of every byte) and, where it is installed, the
// general-purpose carver foremost, on four generated archives. hyperfine
// does the timing: every run of every program is prepared the same way (all
// outputs removed, `sync`, a pause), so none of them runs in the wake of
// another's writes, and two rounds take the programs in opposite orders.
// Then each program runs once more and its output is checked: the tool's
// against the generator's index of where the sounds are, so a fast wrong
// run cannot pass.
//
//   bench TOOL MAKE_ARCHIVE DIR [RUNS_PER_ROUND]

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

constexpr const char* prepare =
    "rm -rf SFX copy.res foremost-out; sync; sleep 0.5";

// Runs a command with its words as they are, no shell between, in `where`,
// with its standard output thrown away unless `keep_output`.
int run(const std::vector<std::string>& words, const std::string& where,
        bool keep_output = false) {
  std::fflush(stdout);  // or the child would print it again
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(where.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    if (!keep_output && std::freopen("/dev/null", "w", stdout) == nullptr) {
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool succeeds(const std::vector<std::string>& words,
              const std::string& where = ".") {
  return run(words, where) == 0;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon - start);
    if (access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) ==
        0) {
      return true;
    }
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

std::string shell_quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The times of each run of each command in hyperfine's JSON export, by
// command name, added to those already in `times`.
bool read_times(const std::string& json_path,
                std::map<std::string, std::vector<double>>& times) {
  std::ifstream file(json_path);
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  if (report.is_discarded() || !report.contains("results")) return false;
  for (const auto& result : report["results"]) {
    std::vector<double>& of = times[result.at("command").get<std::string>()];
    for (const auto& time : result.at("times")) {
      of.push_back(time.get<double>());
    }
  }
  return !report["results"].empty();
}

std::size_t count_files(const std::string& dir) {
  std::size_t count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) count += entry->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

// True if `path` holds exactly the `size` bytes of `archive` from `offset`.
bool same_bytes(const std::string& path, std::ifstream& archive,
                std::uint64_t offset, std::uint64_t size) {
  std::ifstream file(path, std::ios::binary);
  archive.clear();
  archive.seekg(static_cast<std::streamoff>(offset));
  static std::vector<char> ours(1 << 20), theirs(1 << 20);
  while (size > 0) {
    const auto chunk = static_cast<std::streamsize>(
        std::min<std::uint64_t>(size, ours.size()));
    if (!file.read(ours.data(), chunk) || !archive.read(theirs.data(), chunk) ||
        std::memcmp(ours.data(), theirs.data(),
                    static_cast<std::size_t>(chunk)) != 0) {
      return false;
    }
    size -= static_cast<std::uint64_t>(chunk);
  }
  return file.peek() == std::char_traits<char>::eof();
}

// Every file in SFX is exactly the stretch of the archive between two of the
// generator's cuts, the next signature included; the last runs to the end.
bool carve_is_exact(const std::string& game, std::size_t& sounds) {
  std::ifstream archive(game + "/sfx.res", std::ios::binary);
  archive.seekg(0, std::ios::end);
  const auto archive_size = static_cast<std::uint64_t>(archive.tellg());
  std::vector<std::uint64_t> cuts;
  std::ifstream index(game + "/index.txt");
  for (unsigned long long offset; index >> offset;) cuts.push_back(offset);
  sounds = cuts.size();
  const std::size_t found = count_files(game + "/SFX");
  if (cuts.empty() || found != cuts.size()) {
    std::fprintf(stderr, "bench: %zu files carved, %zu sounds in the index\n",
                 found, cuts.size());
    return false;
  }
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::uint64_t end =
        k + 1 < cuts.size() ? cuts[k + 1] + 4 : archive_size;
    char name[48];
    std::snprintf(name, sizeof name, "/SFX/sound%03zu.wav", k + 1);
    if (!same_bytes(game + name, archive, cuts[k], end - cuts[k])) {
      std::fprintf(stderr, "bench: %s%s differs from the archive\n",
                   game.c_str(), name);
      return false;
    }
  }
  return true;
}

// Runs the tool in `where` under GNU time, which forks it from a process
// far smaller than this one, and returns its peak resident memory in KiB, or
// -1 if the run failed. (A child forked from here would start its count at
// this process's own size.)
long peak_kib(const std::string& tool, const std::string& where) {
  const std::string report = where + "/peak.txt";
  if (!succeeds({"/usr/bin/time", "-f", "%M", "-o", "peak.txt", tool}, where)) {
    return -1;
  }
  std::ifstream in(report);
  long kib = -1;
  in >> kib;
  std::remove(report.c_str());
  return kib;
}

struct program {
  std::string name;
  std::string command;  // for hyperfine's shell, run in the game directory
};

struct archive_kind {
  const char* name;
  const char* options;
  const char* size;
  double goal;  // tool / cp, at most
};

const archive_kind archives[] = {
    {"realistic", "", "1G", 1.6},
    {"dense", "--dense", "1G", 2.2},
    {"near-miss", "--near-miss", "1G", 0},
    {"tiny", "--tiny", "256M", 0},
};

// What the run times: the tool, the copy floor, and foremost where it is.
std::vector<program> programs_to_time(const std::string& tool) {
  std::vector<program> programs = {
      {"cp", "cp sfx.res copy.res"},
      {"tool", shell_quoted(tool)},
  };
  if (on_path("foremost")) {
    programs.push_back(
        {"foremost", "foremost -Q -t wav -i sfx.res -o foremost-out"});
  } else {
    std::printf(
        "foremost is not installed (apt-get install foremost): timing "
        "the tool against cp only\n");
  }
  return programs;
}

// A game folder holding a generated archive and the generator's index of
// its sounds, made once and kept for later runs.
bool make_game(const std::string& make_archive, const std::string& game,
               const char* options, const char* size) {
  const std::string res = game + "/sfx.res";
  struct stat info;
  if (stat(res.c_str(), &info) == 0 &&
      stat((game + "/index.txt").c_str(), &info) == 0) {
    return true;
  }
  std::vector<std::string> make = {make_archive};
  if (*options != '\0') make.push_back(options);
  make.insert(make.end(), {"--index", game + "/index.txt", size, "1", res});
  return succeeds({"mkdir", "-p", game}) && succeeds(make);
}

// The tool's peak memory on a 1 MiB archive, the floor that memory must not
// grow from; -1 if it failed.
long memory_floor(const std::string& tool, const std::string& make_archive,
                  const std::string& dir) {
  const std::string small = dir + "/small";
  if (!make_game(make_archive, small, "", "1M")) {
    std::fprintf(stderr, "bench: cannot make %s/sfx.res\n", small.c_str());
    return -1;
  }
  long small_peak = 0;
  for (int i = 0; i < 3; ++i) {
    (void)succeeds({"rm", "-rf", small + "/SFX"});
    const long peak = peak_kib(tool, small);
    if (peak < 0) {
      std::fprintf(stderr, "bench: the tool failed on %s/sfx.res\n",
                   small.c_str());
      return -1;
    }
    small_peak = std::max(small_peak, peak);
  }
  return small_peak;
}

// Two rounds of hyperfine over every program, the second in the opposite
// order; every run's time, by program.
bool time_rounds(const std::vector<program>& programs, const std::string& game,
                 int runs, std::map<std::string, std::vector<double>>& times) {
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> words = {
        "hyperfine",          "--style",   "basic",
        "--warmup",           "1",         "--runs",
        std::to_string(runs), "--prepare", prepare,
        "--export-json",      "round.json"};
    std::vector<program> order = programs;
    if (round == 1) std::reverse(order.begin(), order.end());
    for (const program& p : order) {
      words.insert(words.end(), {"--command-name", p.name, p.command});
    }
    if (run(words, game, true) != 0 ||
        !read_times(game + "/round.json", times)) {
      return false;
    }
  }
  return true;
}

// What the untimed check run found.
struct checked_run {
  long peak = -1;
  std::size_t sounds = 0;
  std::size_t foremost_files = 0;
};

// One more run of each program, its output checked: a fast wrong run
// cannot pass.
bool check_outputs(const std::string& tool, bool with_foremost,
                   const std::string& game, const char* name,
                   checked_run& checked) {
  (void)succeeds({"sh", "-c", prepare}, game);
  checked.peak = peak_kib(tool, game);
  if (checked.peak < 0 || !carve_is_exact(game, checked.sounds)) {
    std::fprintf(stderr, "bench: the tool carved %s wrongly\n", name);
    return false;
  }
  if (!succeeds({"cp", "sfx.res", "copy.res"}, game) ||
      !succeeds({"cmp", "-s", "sfx.res", "copy.res"}, game)) {
    std::fprintf(stderr, "bench: cp did not copy %s\n", name);
    return false;
  }
  if (with_foremost) {
    if (!succeeds({"foremost", "-Q", "-t", "wav", "-i", "sfx.res", "-o",
                   "foremost-out"},
                  game)) {
      std::fprintf(stderr, "bench: foremost failed on %s\n", name);
      return false;
    }
    checked.foremost_files = count_files(game + "/foremost-out/wav");
  }
  (void)succeeds({"sh", "-c", prepare}, game);
  return true;
}

// Prints the archive's table and its goals; returns whether all were met.
bool report(const archive_kind& a, const std::vector<program>& programs,
            std::map<std::string, std::vector<double>>& times,
            const checked_run& checked, long small_peak) {
  bool all_met = true;
  std::printf("\n%s, %s, %zu sounds:\n", a.name, a.size, checked.sounds);
  std::printf("  %-9s %8s %8s %8s %8s\n", "program", "median", "min", "max",
              "/ cp");
  const double cp_median = median(times["cp"]);
  for (const program& p : programs) {
    const std::vector<double>& t = times[p.name];
    std::printf("  %-9s %8.3f %8.3f %8.3f %8.2f\n", p.name.c_str(), median(t),
                *std::min_element(t.begin(), t.end()),
                *std::max_element(t.begin(), t.end()), median(t) / cp_median);
  }
  const double tool_median = median(times["tool"]);
  if (a.goal > 0) {
    const bool met = tool_median / cp_median <= a.goal;
    std::printf("  tool / cp %.2f (goal: at most %.1f) %s\n",
                tool_median / cp_median, a.goal, met ? "met" : "MISSED");
    all_met = all_met && met;
  }
  if (programs.size() > 2) {
    const double ratio = tool_median / median(times["foremost"]);
    std::printf(
        "  tool / foremost %.2f (goal: under 1) %s; foremost found "
        "%zu files\n",
        ratio, ratio < 1 ? "met" : "MISSED", checked.foremost_files);
    all_met = all_met && ratio < 1;
  }
  const bool memory_met =
      checked.peak < 8 * 1024 && checked.peak - small_peak <= 1024;
  std::printf(
      "  tool peak memory %.1f MiB, %.1f MiB on a 1 MiB archive "
      "(goal: under 8, growing by at most 1) %s\n",
      checked.peak / 1024.0, small_peak / 1024.0,
      memory_met ? "met" : "MISSED");
  return all_met && memory_met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench TOOL MAKE_ARCHIVE DIR [RUNS_PER_ROUND]\n");
    return 2;
  }
  const std::string tool = argv[1];
  const std::string make_archive = argv[2];
  const std::string dir = argv[3];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 6;
  if (runs < 2) {
    std::fprintf(stderr,
                 "bench: RUNS_PER_ROUND must be a whole number from 2 up\n");
    return 2;
  }
  if (!on_path("hyperfine") || access("/usr/bin/time", X_OK) != 0) {
    std::fprintf(stderr,
                 "bench: needs hyperfine and GNU time (on Debian: "
                 "apt-get install hyperfine time)\n");
    return 1;
  }
  const std::vector<program> programs = programs_to_time(tool);
  const bool with_foremost = programs.size() > 2;
  // Memory must not grow with the archive: the peak on 1 MiB is the floor.
  const long small_peak = memory_floor(tool, make_archive, dir);
  if (small_peak < 0) return 1;

  bool all_met = true;
  std::printf(
      "%d timed runs of each program per archive, after a warm-up; "
      "seconds of wall time\n",
      2 * runs);
  for (const archive_kind& a : archives) {
    const std::string game = dir + "/" + a.name;
    if (!make_game(make_archive, game, a.options, a.size)) {
      std::fprintf(stderr, "bench: cannot make %s/sfx.res\n", game.c_str());
      return 1;
    }
    std::map<std::string, std::vector<double>> times;
    if (!time_rounds(programs, game, runs, times)) {
      std::fprintf(stderr, "bench: hyperfine failed on %s\n", a.name);
      return 1;
    }
    checked_run checked;
    if (!check_outputs(tool, with_foremost, game, a.name, checked)) return 1;
    all_met = report(a, programs, times, checked, small_peak) && all_met;
  }
  const char* verdict = !all_met        ? "some goals missed"
                        : with_foremost ? "all goals met"
                                        : "the goals against cp and for "
                                          "memory were met; foremost was "
                                          "not timed";
  std::printf("\n%s\n", verdict);
  return 0;
}
