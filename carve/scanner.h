#pragma once

#include "carve/file_counter.h"
#include "carve/signature_search.h"
#include "carve/streams.h"

// How a scan ended.
enum class carve_status {
  done,           // the archive is exhausted; the last file is still open
  create_failed,  // a file could not be created, or the one before it closed
  read_failed,    // the archive could not be read, or bytes it lent were
                  // lost and what was made of them taken back; the current
                  // file is open
};

// Cuts `archive` into sound files on `output`, named by `counter`. Every
// "RIFF" that is followed by at least one byte starts a new file, which
// holds that signature and everything after it up to and including the
// next signature. Bytes before the first signature are dropped.
[[nodiscard]] carve_status carve_archive(byte_source& archive,
                                         file_sink& output,
                                         file_counter& counter);

// `carve_archive` over one search path, which must be runnable here.
[[nodiscard]] carve_status carve_archive_by(search_path path,
                                            byte_source& archive,
                                            file_sink& output,
                                            file_counter& counter);
