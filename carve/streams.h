#pragma once

#include <cstddef>
#include <string>

// The two ends the carver works between. The tool passes real files; tests
// pass an in-memory archive and an output that records what it is given.

// A source of archive bytes, read front to back. It lends its bytes rather
// than copying them out, so that a mapped archive is written from where it
// is mapped.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Points `data` at the next bytes of the archive; returns how many, 0 at
  // the end of the archive, or -1 on a read error. The bytes stay valid
  // until the next call.
  [[nodiscard]] virtual std::ptrdiff_t next(const unsigned char*& data) = 0;
  // False where some of the bytes lent so far are no longer the source's
  // own (a mapped file cut short under them reads as zeros), so that what
  // was made of them must be taken back; the source has failed from then
  // on. Asked once they have been written, which also covers a change
  // during the write.
  [[nodiscard]] virtual bool lent_bytes_intact() = 0;
};

// Where carved files go: at most one open file at a time.
class file_sink {
 public:
  virtual ~file_sink() = default;
  // Creates or empties `name` for writing; returns false if it cannot.
  [[nodiscard]] virtual bool create(const std::string& name) = 0;
  // Appends bytes to the open file. A failed write is remembered, and later
  // writes to the same file are skipped, until the file is closed.
  virtual void write(const unsigned char* data, std::size_t size) = 0;
  // What has been written to the open file so far is to stay.
  virtual void keep() = 0;
  // Removes from the open file what was written since it was created or
  // last kept, and fails it as a failed write does.
  virtual void take_back() = 0;
  // Closes the open file, if any; returns false if any write to it failed,
  // bytes were taken back or its last bytes could not be written. Closing
  // with no file open succeeds.
  [[nodiscard]] virtual bool close() = 0;
};
