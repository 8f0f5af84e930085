#pragma once

#include <cstddef>
#include <string>

// The two ends the carver works between. The tool passes real files; tests
// pass an in-memory archive and an output that records what it is given.

// A source of archive bytes, read front to back.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Reads up to `capacity` bytes into `buffer`; returns how many, 0 at the
  // end of the archive, or -1 on a read error.
  [[nodiscard]] virtual std::ptrdiff_t read(unsigned char* buffer,
                                            std::size_t capacity) = 0;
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
  // Closes the open file, if any; returns false if any write to it failed
  // or its last bytes could not be written. Closing with no file open
  // succeeds.
  [[nodiscard]] virtual bool close() = 0;
};
