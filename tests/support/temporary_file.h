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

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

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
    path_ = unique_name();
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
  // A name that no other file has, made by the system with the file, so
  // that no two tests and no two runs can ever share one.
  static std::string unique_name() {
#if defined(_WIN32)
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH ||
        GetTempFileNameA(folder, "qvd", 0, name) == 0) {
      std::abort();
    }
    return name;
#else
    const char* root = std::getenv("TMPDIR");
    std::string name =
        std::string(root != nullptr && *root != '\0' ? root : "/tmp") +
        "/quorvandelish-archive-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return name;
#endif
  }

  std::string path_;
};
