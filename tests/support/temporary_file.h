#pragma once

// Real files for the platform's unit tests.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tools/random_bits.h"

inline constexpr std::size_t mib = 1024 * 1024;

inline std::string random_bytes(std::size_t size, std::uint64_t seed) {
  random_bits random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random.next());
  return bytes;
}

// A file of its own in the temporary directory, removed when this goes. It
// was last changed a day ago, so that any change a test makes to it moves
// its modification time, however coarse the file system's clock.
class temporary_file {
 public:
  explicit temporary_file(const std::string& bytes) {
    const char* root = std::getenv("TMPDIR");
    path_ = std::string(root != nullptr && *root != '\0' ? root : "/tmp") +
            "/quorvandelish-archive-" + std::to_string(++count_) + ".res";
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::error_code error;
    const auto now = std::filesystem::last_write_time(path_, error);
    if (!error) {
      std::filesystem::last_write_time(path_, now - std::chrono::hours(24),
                                       error);
    }
  }
  ~temporary_file() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  static inline int count_ = 0;
  std::string path_;
};
