// Times the tool carving 1 GiB archives against `cp` of the same archive
// into the same directory, the two taking turns, and prints the median
// ratio of their wall times and the tool's peak memory. Timing is noisy on
// shared machines: the ratio of runs made side by side is what to compare.
//
//   bench TOOL MAKE_ARCHIVE DIR [RUNS]

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct timing {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

timing run(const std::vector<std::string>& words, const std::string& where) {
  std::fflush(stdout);  // or the child would print it again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(where.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  timing result;
  result.seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start).count();
  result.peak_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs a helper command with its words as they are, no shell between.
bool succeeds(const std::vector<std::string>& words) {
  return run(words, ".").status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench TOOL MAKE_ARCHIVE DIR [RUNS]\n");
    return 2;
  }
  const std::string tool = argv[1];
  const std::string make_archive = argv[2];
  const std::string dir = argv[3];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 7;
  if (runs < 1) {
    std::fprintf(stderr, "bench: RUNS must be a whole number from 1 up\n");
    return 2;
  }
  const auto make_game = [&](const std::string& game, const char* options,
                             const char* size) {
    const std::string res = game + "/sfx.res";
    struct stat info;
    if (stat(res.c_str(), &info) == 0) return true;
    std::vector<std::string> make = {make_archive};
    if (*options != '\0') make.push_back(options);
    make.insert(make.end(), {size, "1", res});
    return succeeds({"mkdir", "-p", game}) && succeeds(make);
  };
  // Memory must not grow with the archive: the peak on 1 MiB is the floor.
  const std::string small = dir + "/small";
  if (!make_game(small, "", "1M")) {
    std::fprintf(stderr, "bench: cannot make %s/sfx.res\n", small.c_str());
    return 1;
  }
  long small_peak_kib = 0;
  for (int i = 0; i < 3; ++i) {
    small_peak_kib = std::max(small_peak_kib, run({tool}, small).peak_kib);
  }
  std::printf("small     1 MiB: peak memory %.1f MiB\n", small_peak_kib / 1024.0);

  struct archive {
    const char* name;
    const char* options;
    double goal;
  } archives[] = {
      {"realistic", "", 2.0},
      {"dense", "--dense", 2.6},
  };
  bool all_met = true;
  for (const archive& a : archives) {
    const std::string game = dir + "/" + a.name;
    if (!make_game(game, a.options, "1G")) {
      std::fprintf(stderr, "bench: cannot make %s/sfx.res\n", game.c_str());
      return 1;
    }
    std::vector<double> ratios;
    std::vector<double> tool_seconds;
    std::vector<double> cp_seconds;
    long peak_kib = 0;
    for (int i = 0; i < runs + 1; ++i) {
      // Every run starts with nothing of its own output on disk or dirty.
      if (!succeeds({"rm", "-rf", game + "/SFX", game + "/copy.res"})) return 1;
      sync();
      const timing carve = run({tool}, game);
      sync();
      const timing copy = run({"cp", "sfx.res", "copy.res"}, game);
      if (carve.status != 0 || copy.status != 0) {
        std::fprintf(stderr, "bench: a run failed (%d, %d)\n", carve.status,
                     copy.status);
        return 1;
      }
      if (i == 0) continue;  // warm-up: brings the archive into the cache
      ratios.push_back(carve.seconds / copy.seconds);
      tool_seconds.push_back(carve.seconds);
      cp_seconds.push_back(copy.seconds);
      peak_kib = std::max(peak_kib, carve.peak_kib);
    }
    const double ratio = median(ratios);
    std::printf(
        "%-9s 1 GiB: tool %.3f s, cp %.3f s (medians of %d); tool/cp %.2f "
        "(goal %.1f); peak memory %.1f MiB, %+.2f MiB over 1 MiB's (goals: "
        "under 8, within 1)\n",
        a.name, median(tool_seconds), median(cp_seconds), runs, ratio, a.goal,
        peak_kib / 1024.0, (peak_kib - small_peak_kib) / 1024.0);
    all_met = all_met && ratio <= a.goal && peak_kib < 8 * 1024 &&
              peak_kib - small_peak_kib <= 1024;
  }
  for (const archive& a : archives) {
    const std::string game = dir + "/" + a.name;
    (void)succeeds({"rm", "-rf", game + "/SFX", game + "/copy.res"});
  }
  std::printf("%s\n", all_met ? "all goals met" : "some goals missed");
  return 0;
}
