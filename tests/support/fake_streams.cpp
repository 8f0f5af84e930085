#include "tests/support/fake_streams.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "carve/file_counter.h"

std::ptrdiff_t memory_archive::next(const unsigned char*& data) {
  const std::size_t planned = read_sizes_[reads_++ % read_sizes_.size()];
  const std::size_t size = std::min(planned, bytes_.size() - offset_);
  if (fail_at_ != never && (offset_ == fail_at_ || offset_ + size > fail_at_)) {
    return -1;
  }
  span_.reset(new unsigned char[size == 0 ? 1 : size]);
  std::memcpy(span_.get(), bytes_.data() + offset_, size);
  data = span_.get();
  offset_ += size;
  return static_cast<std::ptrdiff_t>(size);
}

bool memory_archive::lent_bytes_intact() {
  if (lose_after != 0 && reads_ >= lose_after) lost_ = true;
  return !lost_;
}

bool fake_output::create(const std::string& name) {
  if (open_files != 0) return false;
  if (++creates_ == fail_create) return false;
  files.push_back({name, ""});
  open_files = 1;
  kept_ = 0;
  write_failed_ = false;
  return true;
}

void fake_output::write(const unsigned char* data, std::size_t size) {
  if (open_files == 0 || write_failed_) return;
  if (fail_write_after != 0 && ++writes_ > fail_write_after) {
    write_failed_ = true;
    return;
  }
  files.back().bytes.append(reinterpret_cast<const char*>(data), size);
}

void fake_output::keep() {
  if (open_files != 0 && !write_failed_) kept_ = files.back().bytes.size();
}

void fake_output::take_back() {
  if (open_files == 0) return;
  files.back().bytes.resize(std::min(kept_, files.back().bytes.size()));
  write_failed_ = true;
}

bool fake_output::close() {
  if (open_files == 0) return true;
  open_files = 0;
  const bool ok = !write_failed_ && ++closes_ != fail_close;
  write_failed_ = false;
  return ok;
}

int model_step(int state, char byte) {
  return byte == "RIFF"[state] ? state + 1 : 0;
}

model_stop model_scan(std::string_view bytes) {
  const std::size_t stop = std::min(bytes.find("RIFF"), bytes.size());
  int state = 0;
  for (std::size_t i = 0; i < stop; ++i) state = model_step(state, bytes[i]);
  return {stop, state};
}

std::vector<fake_output::file> model_carve(const std::string& archive) {
  static const char signature[] = "RIFF";
  std::vector<fake_output::file> files;
  file_counter counter;
  int state = 0;
  for (const char byte : archive) {
    if (state == 4) {
      files.push_back({counter.make_output_name(), signature});
      counter.advance_counter();
      state = 0;
    } else {
      state = model_step(state, byte);
    }
    if (!files.empty()) files.back().bytes += byte;
  }
  return files;
}

void PrintTo(carve_status status, std::ostream* out) {
  switch (status) {
    case carve_status::done: *out << "done"; return;
    case carve_status::create_failed: *out << "create_failed"; return;
    case carve_status::read_failed: *out << "read_failed"; return;
  }
  *out << "carve_status(" << static_cast<int>(status) << ")";
}
