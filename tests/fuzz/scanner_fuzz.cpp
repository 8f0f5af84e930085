// Feeds arbitrary archives, read in arbitrary splits, to the scanner and
// checks every file it makes against the byte-at-a-time model.
//
// Input: one byte `n` (its low 4 bits: how many read sizes follow; bit 4: a
// read error after the last size, or at the end if that comes first), then n bytes of read sizes (0 stands for
// 65537, across the scanner's own buffer), then the archive.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "carve/scanner.h"
#include "tests/support/fake_streams.h"

namespace {

class split_archive final : public byte_source {
 public:
  split_archive(std::string bytes, std::vector<std::size_t> sizes,
                bool fail_after_sizes)
      : bytes_(std::move(bytes)), sizes_(std::move(sizes)),
        fail_(fail_after_sizes) {}

  std::ptrdiff_t read(unsigned char* buffer, std::size_t capacity) override {
    // The failing read comes after the planned sizes, or at the end.
    if (fail_ && (reads_ == sizes_.size() || offset_ == bytes_.size())) {
      return -1;
    }
    std::size_t size = sizes_.empty() ? capacity : sizes_[reads_ % sizes_.size()];
    ++reads_;
    size = std::min({size, capacity, bytes_.size() - offset_});
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
              bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + size),
              buffer);
    offset_ += size;
    return static_cast<std::ptrdiff_t>(size);
  }

  // The bytes handed out so far.
  std::string delivered() const { return bytes_.substr(0, offset_); }

 private:
  std::string bytes_;
  std::vector<std::size_t> sizes_;
  bool fail_;
  std::size_t reads_ = 0;
  std::size_t offset_ = 0;
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "scanner and model differ: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] & 15;
  const bool fail = (data[0] & 16) != 0;
  if (size < 1 + count) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    sizes.push_back(data[1 + i] == 0 ? 65537 : data[1 + i]);
  }
  const std::string archive(reinterpret_cast<const char*>(data) + 1 + count,
                            size - 1 - count);
  split_archive source(archive, sizes, fail && count > 0);
  fake_output output;
  file_counter counter;
  const carve_status status = carve_archive(source, output, counter);
  const bool failed = fail && count > 0;
  check(status == (failed ? carve_status::read_failed : carve_status::done),
        "status");
  const auto expected = model_carve(source.delivered());
  check(output.files.size() == expected.size(), "number of files");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    check(output.files[i].name == expected[i].name, "file name");
    check(output.files[i].bytes == expected[i].bytes, "file bytes");
  }
  return 0;
}
