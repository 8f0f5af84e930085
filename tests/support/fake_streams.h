#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "carve/streams.h"

// An archive held in memory, handed out in reads of at most `block` bytes,
// so that signatures fall across read boundaries. With `fail_at` set, the
// read that would go past that offset fails instead.
class memory_archive final : public byte_source {
 public:
  static constexpr std::size_t never = static_cast<std::size_t>(-1);

  explicit memory_archive(std::string bytes, std::size_t block = 1 << 20,
                          std::size_t fail_at = never)
      : bytes_(std::move(bytes)), block_(block), fail_at_(fail_at) {}

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override;

 private:
  std::string bytes_;
  std::size_t block_;
  std::size_t fail_at_;
  std::size_t offset_ = 0;
};

// Records every file it is given, in order. Failures can be planted: the
// n-th create, the n-th close, or every write after the n-th one (counting
// from 1, over the whole run); a failed write drops its bytes and the rest
// of that file's writes, as a full disk would.
class fake_output final : public file_sink {
 public:
  struct file {
    std::string name;
    std::string bytes;
    bool closed = false;
  };

  bool create(const std::string& name) override;
  void write(const unsigned char* data, std::size_t size) override;
  bool close() override;

  std::size_t fail_create = 0;
  std::size_t fail_close = 0;
  std::size_t fail_write_after = 0;

  std::vector<file> files;
  std::size_t open_files = 0;

 private:
  std::size_t creates_ = 0;
  std::size_t closes_ = 0;
  std::size_t writes_ = 0;
  bool write_failed_ = false;
};

// A literal that may hold NUL bytes.
template <std::size_t size>
std::string with_nuls(const char (&text)[size]) {
  return std::string(text, size - 1);
}

// What the plain byte-at-a-time matcher makes of an archive: the files in
// order, by name.
std::vector<fake_output::file> model_carve(const std::string& archive);
