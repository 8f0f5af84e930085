// Feeds arbitrary archives, read in arbitrary splits, to the scanner over
// each search path this processor has, and checks every file it makes
// against the byte-at-a-time model; then each mode of the scan alone, from
// every point where it stops, against the same model.
//
// Input: one byte whose low 4 bits say how many read sizes follow and whose
// bit 4 plants a read error; then the read sizes, one byte each (0 stands
// for 65537, across the scanner's own buffer); with a read error, two bytes
// of its offset (little-endian, cut to the archive's size); then the
// archive.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "carve/scanner.h"
#include "carve/signature_search.h"
#include "tests/support/fake_streams.h"

namespace {

// Where a carve differs from the model: the search path and the read
// sizes it ran with, and what differs; then the fuzzer keeps the input.
void check(bool ok, const char* what, search_path path,
           const std::vector<std::size_t>& sizes, std::size_t fail_at) {
  if (ok) return;
  std::string reads;
  for (const std::size_t size : sizes) {
    reads += (reads.empty() ? "" : ", ") + std::to_string(size);
  }
  std::fprintf(stderr,
               "scanner and model differ: %s, on the %s path, reads of %s "
               "bytes%s\n",
               what, std::string(name_of(path)).c_str(), reads.c_str(),
               fail_at == memory_archive::never
                   ? ""
                   : (", a read error at " + std::to_string(fail_at)).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] & 15;
  const bool fail = (data[0] & 16) != 0;
  const std::size_t header = 1 + count + (fail ? 2 : 0);
  if (size < header) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    sizes.push_back(data[1 + i] == 0 ? 65537 : data[1 + i]);
  }
  if (sizes.empty()) sizes.push_back(1 << 20);
  const std::string archive(reinterpret_cast<const char*>(data) + header,
                            size - header);
  std::size_t fail_at = memory_archive::never;
  if (fail) {
    fail_at = std::min<std::size_t>(archive.size(),
                                    data[1 + count] | (data[2 + count] << 8));
  }
  for (const search_path path : runnable_search_paths()) {
    memory_archive source(archive, sizes, fail_at);
    fake_output output;
    file_counter counter;
    const carve_status status = carve_archive_by(path, source, output, counter);
    const auto expect = [&](bool ok, const char* what) {
      check(ok, what, path, sizes, fail_at);
    };
    expect(status == (fail ? carve_status::read_failed : carve_status::done),
           "status");
    const auto expected = model_carve(source.delivered());
    expect(output.files.size() == expected.size(), "number of files");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expect(output.files[i].name == expected[i].name, "file name");
      expect(output.files[i].bytes == expected[i].bytes, "file bytes");
    }
    // Each mode of the scan alone, over the whole archive from every point
    // where a scan stops: where it stops again, and the state there.
    const auto* bytes = reinterpret_cast<const unsigned char*>(archive.data());
    for (const scan_mode mode :
         {scan_mode::search_back, scan_mode::carry_forward}) {
      const char* in_mode = mode == scan_mode::search_back ? "searching back"
                                                           : "carrying forward";
      for (std::size_t pos = 0; pos < archive.size();) {
        const scan_result found =
            scanner_of(path)(bytes, pos, archive.size(), mode);
        const model_stop expected =
            model_scan(std::string_view(archive).substr(pos));
        if (found.at != pos + expected.at || found.state != expected.state) {
          std::fprintf(stderr, "the scan %s from %zu: ", in_mode, pos);
          expect(found.at == pos + expected.at, "where the scan stops");
          expect(false, "the matcher's state where the scan stops");
        }
        pos += expected.at + 1;
      }
    }
  }
  return 0;
}
