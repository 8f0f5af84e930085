// The end-to-end cases' entry: reads where the build under test, the sample
// maker, the interposer and the golden outputs are, then runs the cases.
// Takes --tool=PATH, --make-archive=PATH, --golden=DIR, --interposer=PATH
// --launcher=WORD and --environment=NAME=VALUE (both repeatable).

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/runner.h"

namespace {

std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// LD_PRELOAD splits its list at blanks and colons, so a library whose path
// holds one is named through a link in a folder of its own; removed at the
// end of the run.
std::string preload_name(const std::string& library) {
  if (library.find_first_of(" :\t") == std::string::npos) return library;
  static std::string folder;
  char name[] = "/tmp/quorvandelish-preload-XXXXXX";
  if (mkdtemp(name) == nullptr) return library;
  folder = name;
  const std::string link = folder + "/interposer.so";
  if (symlink(library.c_str(), link.c_str()) != 0) return library;
  std::atexit([] {
    (void)unlink((folder + "/interposer.so").c_str());
    (void)rmdir(folder.c_str());
  });
  return link;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* flag) -> const char* {
      const std::size_t size = std::strlen(flag);
      return arg.compare(0, size, flag) == 0 ? argv[i] + size : nullptr;
    };
    if (const char* tool = value("--tool=")) {
      setup.tool = absolute(tool);
    } else if (const char* maker = value("--make-archive=")) {
      setup.make_archive = absolute(maker);
    } else if (const char* library = value("--interposer=")) {
      setup.interposer = preload_name(absolute(library));
    } else if (const char* folder = value("--golden=")) {
      setup.golden = absolute(folder);
    } else if (const char* word = value("--launcher=")) {
      setup.launcher.push_back(word);
    } else if (const char* setting = value("--environment=")) {
      // What the launcher needs (Wine's prefix), carried by the case itself
      // wherever ctest runs it.
      const char* equals = std::strchr(setting, '=');
      if (equals == nullptr || equals == setting) {
        std::fprintf(stderr, "--environment takes NAME=VALUE: %s\n", setting);
        return 2;
      }
      setenv(std::string(setting, equals).c_str(), equals + 1, 1);
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  // ctest asks for the names of the cases alone, with no build to test.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (setup.tool.empty() || setup.make_archive.empty() ||
      setup.golden.empty()) {
    std::fprintf(stderr,
                 "usage: e2e_tests --tool=PATH --make-archive=PATH "
                 "--golden=DIR [--interposer=PATH] "
                 "[--launcher=WORD ...] [--environment=NAME=VALUE ...]\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
