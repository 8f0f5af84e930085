#include "platform/output_file.h"

#include <algorithm>

#include "platform/native.h"

namespace platform {

namespace {
// Small writes, such as the signature that opens each file, are gathered;
// large spans go straight through.
constexpr std::size_t output_buffer_size = 64 * 1024;
}  // namespace

bool output_file::create(const std::string& name) {
  if (handle_ != no_handle) return false;
  if (!source_identity_.known) {
    source_identity_ = native::identify(source_.handle());
  }
  handle_ = native::create_for_writing(name.c_str(), source_identity_);
  if (handle_ == no_handle) return false;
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
  const bool put =
      native::write_both(handle_, first, first_size, second, second_size);
  // Lent straight from a window or copied from one into the buffer, the
  // bytes are the archive's only while it still holds them: a cut page
  // reads as zeros, and a write from it fails as if the disk had. Asked
  // once, after the write, which also catches a cut during it.
  if (!source_.lent_bytes_intact()) {
    // What this write put may hold zeros, so all of it goes.
    (void)native::truncate(handle_, written_);
    failed_ = true;
    return;
  }
  if (!put) {
    failed_ = true;
    return;
  }
  written_ += first_size + second_size;
}

bool output_file::close() {
  if (handle_ == no_handle) return true;
  write_through(buffer_.data(), buffered_, nullptr, 0);
  const bool closed = native::close(handle_);
  const bool ok = closed && !failed_;
  handle_ = no_handle;
  failed_ = false;
  written_ = 0;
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
