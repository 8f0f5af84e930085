#include "carve/scanner.h"

#include <optional>

namespace {

constexpr unsigned char signature[] = {'R', 'I', 'F', 'F'};
constexpr int signature_size = 4;

// The signature matcher. Its state is how many signature bytes have been
// matched. A byte that breaks a match is not looked at again, and the byte
// after a complete signature is never compared: it starts the new file.
class matcher {
 public:
  explicit matcher(signature_scanner scan) : scan_(scan) {}

  // The index in [pos, end) of the first byte that follows a complete
  // signature, or end, with the state carried over to the next block.
  std::size_t next_file_start(const unsigned char* data, std::size_t pos,
                              std::size_t end);

 private:
  void step(unsigned char byte) {
    state_ = byte == signature[state_] ? state_ + 1 : 0;
  }

  signature_scanner scan_;
  scan_mode mode_ = scan_mode::search_back;
  int state_ = 0;
};

std::size_t matcher::next_file_start(const unsigned char* data, std::size_t pos,
                                     std::size_t end) {
  for (;;) {
    // A match under way is followed byte by byte; it lasts at most 4 bytes.
    while (state_ != 0) {
      if (pos == end) return end;
      if (state_ == signature_size) {
        state_ = 0;
        return pos;
      }
      step(data[pos++]);
    }
    if (pos == end) return end;
    // No signature starts before `found.at`, so no file can start before it
    // either; the matcher's state there follows from the bytes before it,
    // never replayed.
    const scan_result found = scan_(data, pos, end, mode_);
    state_ = found.state;
    mode_ = found.next;
    if (found.at == end) return end;
    step(data[found.at]);
    pos = found.at + 1;
  }
}

// Keeps what was written since the last keep where the bytes the archive
// lent are still intact, and takes it back where they are not; returns
// whether they were. The bytes lent are the archive's own only while it
// still holds them: a mapped archive cut short under the carve lends zeros.
// Done once they are written, at the end of each lent block and before a
// file is closed, so that what came from lost bytes is never kept.
[[nodiscard]] bool keep_or_take_back(byte_source& archive, file_sink& output) {
  if (!archive.lent_bytes_intact()) {
    output.take_back();
    return false;
  }
  output.keep();
  return true;
}

// Closes the file under way, if any, and opens the next; how the scan ends
// where it cannot.
[[nodiscard]] std::optional<carve_status> start_next_file(
    byte_source& archive, file_sink& output, file_counter& counter) {
  const std::string name = counter.make_output_name();
  if (!counter.at_first()) {
    if (!keep_or_take_back(archive, output)) return carve_status::read_failed;
    if (!output.close()) return carve_status::create_failed;
  }
  counter.advance_counter();
  if (!output.create(name)) return carve_status::create_failed;
  output.write(signature, signature_size);
  return std::nullopt;
}

}  // namespace

carve_status carve_archive(byte_source& archive, file_sink& output,
                           file_counter& counter) {
  return carve_archive_by(chosen_search_path(), archive, output, counter);
}

carve_status carve_archive_by(search_path path, byte_source& archive,
                              file_sink& output, file_counter& counter) {
  matcher signatures(scanner_of(path));
  bool output_open = false;
  for (;;) {
    const unsigned char* data = nullptr;
    const std::ptrdiff_t got = archive.next(data);
    // Every block before this one was asked about at its end.
    if (got < 0) return carve_status::read_failed;
    if (got == 0) return carve_status::done;
    const auto end = static_cast<std::size_t>(got);
    // Spans as long as the archive lends: fewer, larger writes.
    const auto write_span = [&](std::size_t from, std::size_t to) {
      if (output_open && from < to) output.write(data + from, to - from);
    };
    std::size_t span_start = 0;
    std::size_t pos = 0;
    for (;;) {
      const std::size_t at = signatures.next_file_start(data, pos, end);
      if (at == end) break;
      write_span(span_start, at);
      if (const auto failed = start_next_file(archive, output, counter)) {
        return *failed;
      }
      output_open = true;
      span_start = at;
      pos = at + 1;
    }
    write_span(span_start, end);
    if (output_open && !keep_or_take_back(archive, output)) {
      return carve_status::read_failed;
    }
  }
}
