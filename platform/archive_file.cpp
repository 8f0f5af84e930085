#include "platform/archive_file.h"

#include <algorithm>

#include "platform/archive_native.h"

namespace platform {

std::size_t archive_file::largest_lend() {
  return native::maps_windows ? window_size : read_block_size;
}

bool archive_file::open(const char* name) {
  close();
  handle_ = native::open_for_reading(name);
  if (handle_ == no_handle) return false;
  mapping_ = true;
  std::uint64_t size = 0;
  stamped_ = native::file_stamp(handle_, size, opened_modified_);
  known_size_ = stamped_ ? size : 0;
  return true;
}

std::ptrdiff_t archive_file::next(const unsigned char*& data) {
  // A window is looked at before the next replaces it. Bytes read are
  // copies that no change can touch, so the read path is looked at after
  // each write of them and at its end, not before every read.
  if (failed_ || (mapping_ && !lent_bytes_intact())) {
    failed_ = true;
    return -1;
  }
  if (mapping_) {
    const std::size_t got =
        native::map_window(handle_, offset_, window_size, window_);
    if (got > 0) {
      offset_ += got;
      known_size_ = std::max(known_size_, offset_);
      data = window_;
      return static_cast<std::ptrdiff_t>(got);
    }
    // Past the end the file had when last looked at, or not mappable at
    // all (/proc files, some network file systems): the rest is read, which
    // also tells a true end from a file that grew or was never mapped.
    mapping_ = false;
    if (!native::seek(handle_, offset_)) {
      failed_ = true;
      return -1;
    }
  }
  const unsigned char* block = nullptr;
  const std::ptrdiff_t got = native::read(handle_, read_block_size, block);
  if (got > 0) {
    offset_ += static_cast<std::uint64_t>(got);
    // What was read is lent too; a file that tells its size must keep it.
    if (known_size_ != 0) known_size_ = std::max(known_size_, offset_);
  }
  // An end below what was already lent is a cut, not the archive's end.
  failed_ = got < 0 || (got == 0 && !lent_bytes_intact());
  data = block;
  return failed_ ? -1 : got;
}

bool archive_file::lent_bytes_intact() {
  if (changed_) return false;
  if (handle_ == no_handle) return true;
  if ((window_ != nullptr && !native::window_intact()) || changed()) {
    changed_ = true;
    failed_ = true;
    return false;
  }
  return true;
}

bool archive_file::changed() {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  if (!native::file_stamp(handle_, size, modified)) {
    return false;  // cannot be told; the reads will tell
  }
  // Smaller than it was ever seen to be, the file was cut, wherever the
  // carve is: a cut ahead of it would otherwise end the carve early as if
  // that were the archive's end. The size shows at once, while the
  // modification time of a cut may move only once the kernel has dropped
  // the cut pages.
  const bool cut = size < known_size_;
  known_size_ = std::max(known_size_, size);
  // A cut page reads as zeros, even once the file has grown back to its old
  // size, and bytes written since may not be the archive's whole either (a
  // copy still in progress): any write moves the modification time.
  return cut || (stamped_ && modified != opened_modified_);
}

file_identity archive_file::identity() const {
  return native::identify(handle_);
}

void archive_file::close() {
  if (window_ != nullptr) {
    // Nothing more is read, so whether the last window was whole is moot.
    native::unmap_window();
    window_ = nullptr;
  }
  if (handle_ == no_handle) return;
  // Nothing was written to the archive, so its close cannot lose data.
  (void)native::close(handle_);
  handle_ = no_handle;
  stamped_ = false;
  opened_modified_ = 0;
  offset_ = 0;
  known_size_ = 0;
  mapping_ = false;
  failed_ = false;
  changed_ = false;
}

}  // namespace platform
