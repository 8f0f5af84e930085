#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "carve/scanner.h"
#include "carve/streams.h"

// An archive held in memory, handed out in spans of the given sizes, used in
// turn, so that signatures fall across span boundaries. Each span is a copy
// of exactly its size, so a scanner that reads past it is caught by the
// sanitizers. With `fail_at` set, a read fails once it starts at or would go
// past that offset; a `fail_at` at the archive's size makes the read at its
// end fail. With `lose_after` set, the bytes lent by the read of that number
// (counting from 1) are lost: from the first ask after it, the archive says
// its lent bytes are no longer intact.
class memory_archive final : public byte_source {
 public:
  static constexpr std::size_t never = static_cast<std::size_t>(-1);

  explicit memory_archive(std::string bytes,
                          std::vector<std::size_t> read_sizes = {1 << 20},
                          std::size_t fail_at = never)
      : bytes_(std::move(bytes)),
        read_sizes_(std::move(read_sizes)),
        fail_at_(fail_at) {}

  std::ptrdiff_t next(const unsigned char*& data) override;
  bool lent_bytes_intact() override;

  // The bytes handed out so far.
  std::string delivered() const { return bytes_.substr(0, offset_); }

  std::size_t lose_after = 0;

 private:
  std::string bytes_;
  std::vector<std::size_t> read_sizes_;
  std::size_t fail_at_;
  std::size_t reads_ = 0;
  std::size_t offset_ = 0;
  bool lost_ = false;
  std::unique_ptr<unsigned char[]> span_;
};

// Records every file it is given, in order. Failures can be planted: the
// n-th create, the n-th close, or every write after the n-th one (counting
// from 1, over the whole run); a failed write drops its bytes and the rest
// of that file's writes, as a full disk would. A take-back cuts the open
// file to what was last kept and fails its close.
class fake_output final : public file_sink {
 public:
  struct file {
    std::string name;
    std::string bytes;
  };

  bool create(const std::string& name) override;
  void write(const unsigned char* data, std::size_t size) override;
  void keep() override;
  void take_back() override;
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
  std::size_t kept_ = 0;
  bool write_failed_ = false;
};

// GoogleTest prints a carve's status by name.
void PrintTo(carve_status status, std::ostream* out);

// A literal that may hold NUL bytes.
template <std::size_t size>
std::string with_nuls(const char (&text)[size]) {
  return std::string(text, size - 1);
}

// The plain byte-at-a-time matcher: its state after `byte`, from `state`
// (how many bytes of "RIFF" it has matched; 4 once it has them all).
int model_step(int state, char byte);

// What the plain byte-at-a-time matcher makes of an archive: the files in
// order, by name.
std::vector<fake_output::file> model_carve(const std::string& archive);

// Where a scan of `bytes` stops, as the byte model has it: the first whole
// signature, or the end, and the state the matcher reaches there from idle
// at the start.
struct model_stop {
  std::size_t at;
  int state;
};
model_stop model_scan(std::string_view bytes);
