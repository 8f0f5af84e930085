#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "carve/streams.h"
#include "platform/archive_file.h"

namespace platform {

// Which file a handle is open on, whatever its name (the device and inode
// on POSIX, the volume and file index on Windows), and its size and last
// change as they are now.
struct file_identity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  // Nanoseconds on POSIX, 100-nanosecond units on Windows.
  std::int64_t modified = 0;

  // True only when both are known and name the same file.
  [[nodiscard]] bool same_as(const file_identity& other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};

// True where `file` may be `archive` seen under another name: the same
// file, or, through another mount of it (FUSE, NFS, SMB) that shows it
// with another device number, a file with the same inode number, size and
// modification time.
[[nodiscard]] bool may_be_the_archive(const file_identity& file,
                                      const file_identity& archive);

// One output file at a time, written through a buffer. It never writes
// through a link and never into the archive it is carved from.
class output_file final : public file_sink {
 public:
  explicit output_file(archive_file& source) : source_(source) {}
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file() override { (void)close(); }

  // Creates or empties `name`; returns false if it cannot, and also,
  // leaving it untouched, if `name` is a symbolic link (on Windows, a
  // reparse point that leads elsewhere), not a regular file, or may be the
  // source archive by another name. A file that has other names too is not
  // emptied: its name here is removed and a new file made in its place.
  [[nodiscard]] bool create(const std::string& name) override;
  // Bytes lent by the archive are written only while the archive still
  // holds them: where it was cut short, what reached the file from the
  // lost part is taken back and the archive reports the failure.
  void write(const unsigned char* data, std::size_t size) override;
  // Returns false if a write failed, the buffer could not be written out or
  // the close itself failed. The next file starts clean either way.
  [[nodiscard]] bool close() override;

 private:
  void write_through(const unsigned char* first, std::size_t first_size,
                     const unsigned char* second, std::size_t second_size);

  archive_file& source_;
  file_identity source_identity_;  // asked once, at the first create
  native_handle handle_ = no_handle;
  bool failed_ = false;
  // Bytes of the open file known to be the archive's.
  std::uint64_t written_ = 0;
  std::vector<unsigned char> buffer_;
  std::size_t buffered_ = 0;
};

// Windows: true for a reparse point whose tag marks it as leading to
// another name (a symbolic link, a junction, a mount point), which is
// never written through; false for those that are just files kept another
// way (cloud placeholders, deduplicated or system-compressed files).
[[nodiscard]] bool reparse_tag_leads_elsewhere(std::uint32_t tag);

// Makes a directory; returns false if it cannot (also if it exists).
[[nodiscard]] bool make_directory(const char* name);
// Makes `name` the current directory; returns false if it cannot.
[[nodiscard]] bool change_directory(const char* name);

}  // namespace platform
