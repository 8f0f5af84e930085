#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/native.h"

namespace platform {

namespace {
// Small writes, such as the signature that opens each file, are gathered;
// large spans go straight through.
constexpr std::size_t output_buffer_size = 64 * 1024;
}  // namespace

bool archive_file::open(const char* name) {
  close();
  handle_ = native::open_for_reading(name);
  return handle_ != no_handle;
}

std::ptrdiff_t archive_file::read(unsigned char* buffer, std::size_t capacity) {
  return native::read(handle_, buffer, capacity);
}

void archive_file::close() {
  if (handle_ == no_handle) return;
  // Nothing was written to the archive, so its close cannot lose data.
  (void)native::close(handle_);
  handle_ = no_handle;
}

bool output_file::create(const std::string& name) {
  if (handle_ != no_handle) return false;
  handle_ = native::create_for_writing(name.c_str(), source_.handle());
  if (handle_ == no_handle) return false;
  if (buffer_.empty()) buffer_.resize(output_buffer_size);
  return true;
}

void output_file::write(const unsigned char* data, std::size_t size) {
  if (handle_ == no_handle || failed_) return;
  if (buffered_ + size > buffer_.size()) {
    write_through(buffer_.data(), buffered_);
    buffered_ = 0;
    if (size >= buffer_.size()) {
      write_through(data, size);
      return;
    }
  }
  std::copy(data, data + size, buffer_.data() + buffered_);
  buffered_ += size;
}

void output_file::write_through(const unsigned char* data, std::size_t size) {
  if (!failed_ && size > 0 && !native::write_all(handle_, data, size)) {
    failed_ = true;
  }
}

bool output_file::close() {
  if (handle_ == no_handle) return true;
  write_through(buffer_.data(), buffered_);
  const bool closed = native::close(handle_);
  const bool ok = closed && !failed_;
  handle_ = no_handle;
  failed_ = false;
  buffered_ = 0;
  return ok;
}

void console_write(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_flush() { (void)std::fflush(stdout); }

void exit_process(int status) {
  console_flush();
  std::exit(status);
}

}  // namespace platform
