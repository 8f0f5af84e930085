// Replays the fuzz target's seed corpus through the same checks, as an
// ordinary test built with any compiler: a broken contract fails `make
// test`, not only the fuzzer. The target aborts on the first difference.
//
//   replay_corpus DIR

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: replay_corpus DIR\n");
    return 2;
  }
  std::error_code error;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry :
       std::filesystem::directory_iterator(argv[1], error)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  if (error || inputs.empty()) {
    std::fprintf(stderr, "replay_corpus: no inputs in %s\n", argv[1]);
    return 1;
  }
  for (const auto& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file),
                            std::istreambuf_iterator<char>()};
    if (!file.good() && !file.eof()) {
      std::fprintf(stderr, "replay_corpus: cannot read %s\n",
                   path.string().c_str());
      return 1;
    }
    // Named before it runs: a difference aborts the replay.
    std::printf("replaying %s (%zu bytes)\n", path.filename().string().c_str(),
                bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size());
  }
  std::printf("%zu inputs agree with the model\n", inputs.size());
  return 0;
}
