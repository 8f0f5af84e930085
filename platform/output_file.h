#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "carve/streams.h"
#include "platform/native_file.h"

namespace platform {

// One output file at a time, written through a buffer. It never writes
// through a link and never into the archive it is carved from.
class output_file final : public file_sink {
 public:
  // `archive` is the file being carved, which is never written into.
  explicit output_file(const file_identity& archive) : archive_(archive) {}
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file() override { (void)close(); }

  // Creates or empties `name`; returns false if it cannot, and also,
  // leaving it untouched, if `name` is a symbolic link (on Windows, a
  // reparse point that leads elsewhere), not a regular file, or may be the
  // archive by another name. A file that has other names too is not
  // emptied: its name here is removed and a new file made in its place.
  [[nodiscard]] bool create(const std::string& name) override;
  void write(const unsigned char* data, std::size_t size) override;
  void keep() override;
  // Cuts the file back to what was kept, writing out the kept bytes still
  // buffered, and fails it. Where it cannot, the file is removed and closed.
  void take_back() override;
  // Returns false if a write failed, the buffer could not be written out,
  // bytes were taken back or the close itself failed. The next file starts
  // clean either way.
  [[nodiscard]] bool close() override;

 private:
  void write_through(const unsigned char* first, std::size_t first_size,
                     const unsigned char* second, std::size_t second_size);

  file_identity archive_;
  native_handle handle_ = no_handle;
  std::string name_;  // of the open file
  bool failed_ = false;
  std::uint64_t written_ = 0;  // bytes of the open file that reached it
  // Bytes of the open file, written or buffered, that are to stay.
  std::uint64_t kept_ = 0;
  std::vector<unsigned char> buffer_;
  std::size_t buffered_ = 0;
};

// Makes a directory; returns false if it cannot (also if it exists).
[[nodiscard]] bool make_directory(const char* name);
// Makes `name` the current directory; returns false if it cannot.
[[nodiscard]] bool change_directory(const char* name);

}  // namespace platform
