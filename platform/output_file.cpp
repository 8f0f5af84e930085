#include "platform/output_file.h"

#include <algorithm>

#include "platform/output_native.h"

namespace platform {

namespace {
// Small writes, such as the signature that opens each file, are gathered;
// large spans go straight through.
constexpr std::size_t output_buffer_size = 64 * 1024;
}  // namespace

bool output_file::create(const std::string& name) {
  if (handle_ != no_handle) return false;
  handle_ = native::create_for_writing(name.c_str(), archive_);
  if (handle_ == no_handle) return false;
  name_ = name;
  if (buffer_.empty()) buffer_.resize(output_buffer_size);
  return true;
}

void output_file::write(const unsigned char* data, std::size_t size) {
  if (handle_ == no_handle || failed_) return;
  if (buffered_ + size <= buffer_.size()) {
    std::copy(data, data + size, buffer_.data() + buffered_);
    buffered_ += size;
    return;
  }
  if (size >= buffer_.size()) {
    // What is gathered goes out with the span in one call.
    write_through(buffer_.data(), buffered_, data, size);
    buffered_ = 0;
    return;
  }
  write_through(buffer_.data(), buffered_, nullptr, 0);
  std::copy(data, data + size, buffer_.data());
  buffered_ = size;
}

void output_file::write_through(const unsigned char* first,
                                std::size_t first_size,
                                const unsigned char* second,
                                std::size_t second_size) {
  if (failed_ || first_size + second_size == 0) return;
  if (!native::write_both(handle_, first, first_size, second, second_size)) {
    failed_ = true;
    return;
  }
  written_ += first_size + second_size;
}

void output_file::keep() {
  if (handle_ != no_handle && !failed_) kept_ = written_ + buffered_;
}

void output_file::take_back() {
  if (handle_ == no_handle) return;
  if (kept_ > written_) {
    // The front of the buffer is kept; the rest of it goes.
    write_through(buffer_.data(), static_cast<std::size_t>(kept_ - written_),
                  nullptr, 0);
  }
  buffered_ = 0;
  failed_ = true;
  // Also what a failed write may have left past what was counted.
  if (native::truncate(handle_, std::min(kept_, written_))) return;
  // What it holds past the kept bytes may not be the archive's, and this
  // run made or emptied it: it goes whole rather than keep them.
  (void)native::close_and_remove(handle_, name_.c_str());
  handle_ = no_handle;
}

bool output_file::close() {
  if (handle_ == no_handle) {
    // A file its take-back removed is closed already, and failed.
    const bool ok = !failed_;
    failed_ = false;
    return ok;
  }
  write_through(buffer_.data(), buffered_, nullptr, 0);
  const bool closed = native::close(handle_);
  const bool ok = closed && !failed_;
  handle_ = no_handle;
  failed_ = false;
  written_ = 0;
  kept_ = 0;
  buffered_ = 0;
  return ok;
}

bool may_be_the_archive(const file_identity& file,
                        const file_identity& archive) {
  if (!file.known || !archive.known || file.index != archive.index) {
    return false;
  }
  return file.volume == archive.volume ||
         (file.size == archive.size && file.modified == archive.modified);
}

bool reparse_tag_leads_elsewhere(std::uint32_t tag) {
  // The name-surrogate bit, which Windows tests with IsReparseTagNameSurrogate.
  constexpr std::uint32_t name_surrogate = 0x20000000;
  return (tag & name_surrogate) != 0;
}

}  // namespace platform
