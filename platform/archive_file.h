#pragma once

#include <cstddef>
#include <cstdint>

#include "carve/streams.h"
#include "platform/native_file.h"

namespace platform {

// The archive, read front to back.
class archive_file final : public byte_source {
 public:
  // The most `next` lends at once: a mapped window, each replacing the
  // last so that memory stays the same whatever the archive's size, or a
  // block read into where the archive is read instead.
  static constexpr std::size_t window_size = 1024 * 1024;
  static constexpr std::size_t read_block_size = 64 * 1024;
  // What this system's reader lends at most: window_size where it maps an
  // archive that can be mapped, else read_block_size.
  [[nodiscard]] static std::size_t largest_lend();

  archive_file() = default;
  archive_file(const archive_file&) = delete;
  archive_file& operator=(const archive_file&) = delete;
  ~archive_file() override { close(); }

  // Opens `name` for reading if it is an existing regular file; never
  // creates it. Names match regardless of ASCII case: where the file system
  // tells case apart and `name` itself is absent, its upper-case form is
  // tried by name, then the first entry in byte order that equals it
  // ignoring case (which needs a folder that may be listed). Returns false
  // if nothing suitable opens.
  [[nodiscard]] bool open(const char* name);
  // Lends the next bytes: a window of the file mapped into memory where the
  // system can map it and the file has no holes, else a block read into.
  // Returns the count of bytes, 0 at the end, -1 on a read error. A file
  // cut short below the bytes already lent is a read error, never the end
  // and never a signal.
  [[nodiscard]] std::ptrdiff_t next(const unsigned char*& data) override;
  // False, and failed from then on, if the file has been cut short below the
  // bytes already lent or written to since it was opened, so that some of
  // them may not be the file's: asked once what was lent has been written.
  [[nodiscard]] bool lent_bytes_intact() override;
  // True once a read has failed or the file was found changed.
  [[nodiscard]] bool failed() const { return failed_; }
  void close();
  // Which file is open, for telling it apart from the outputs; not known
  // if none is or it cannot be told.
  [[nodiscard]] file_identity identity() const;

 private:
  [[nodiscard]] bool changed();

  native_handle handle_ = no_handle;
  // When the file was last modified as it was opened; unknown where it
  // cannot be told.
  bool stamped_ = false;
  std::int64_t opened_modified_ = 0;
  std::uint64_t offset_ = 0;  // of the next byte to lend
  // The largest size the file has been seen to have: a file that never
  // told its size (those under /proc) cannot be found cut short.
  std::uint64_t known_size_ = 0;
  bool mapping_ = false;  // lends mapped windows until the mapped end
  bool failed_ = false;   // a read failed: nothing more is lent
  bool changed_ = false;  // found cut short or written to
  // The last window lent, kept mapped until the next replaces it or the
  // file is closed; null if none was.
  const unsigned char* window_ = nullptr;
};

}  // namespace platform
