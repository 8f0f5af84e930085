#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "carve/streams.h"

// Every operating-system service the tool uses. Files are always opened in
// binary mode; the console keeps the system's text mode, so on Windows each
// newline reaches it as a carriage return and a line feed.
namespace platform {

// An OS file handle: a descriptor on POSIX, a HANDLE on Windows.
using native_handle = std::intptr_t;
constexpr native_handle no_handle = -1;

// Which file a handle is open on, whatever its name: the device and inode
// on POSIX, the volume and file index on Windows.
struct file_identity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  // True only when both are known and name the same file.
  [[nodiscard]] bool same_as(const file_identity& other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};

// The archive, read front to back.
class archive_file final : public byte_source {
 public:
  archive_file() = default;
  archive_file(const archive_file&) = delete;
  archive_file& operator=(const archive_file&) = delete;
  ~archive_file() override { close(); }

  // Opens `name` for reading if it is an existing regular file; never
  // creates it. Names match regardless of ASCII case: where the file system
  // tells case apart and `name` itself is absent, the first entry in byte
  // order that equals it ignoring case is opened. Returns false if nothing
  // suitable opens.
  [[nodiscard]] bool open(const char* name);
  // Lends the next bytes: a window of the file mapped into memory where the
  // system can map it, else a buffer read into. Returns the count of bytes,
  // 0 at the end, -1 on a read error. A file cut short below the bytes
  // already lent is a read error, never the end and never a signal.
  [[nodiscard]] std::ptrdiff_t next(const unsigned char*& data) override;
  // False, and failed from then on, if the file has been cut short below the
  // bytes already lent, so that some of them may not be the file's: asked
  // after each write of lent bytes.
  [[nodiscard]] bool lent_bytes_intact();
  // True once a read has failed or the file was found cut short.
  [[nodiscard]] bool failed() const { return failed_; }
  void close();
  // The open file, for telling it apart from the outputs; no_handle if none.
  [[nodiscard]] native_handle handle() const { return handle_; }

 private:
  [[nodiscard]] bool cut_short();

  native_handle handle_ = no_handle;
  std::uint64_t offset_ = 0;  // of the next byte to lend
  // The largest size the file has been seen to have: a file that never
  // told its size (those under /proc) cannot be found cut short.
  std::uint64_t known_size_ = 0;
  bool mapping_ = false;      // lends mapped windows until the mapped end
  bool failed_ = false;       // a read failed: nothing more is lent
  bool cut_ = false;          // found cut short below the bytes lent
  // The last window lent, kept mapped until the next replaces it or the
  // file is closed; null if none was.
  const unsigned char* window_ = nullptr;
  std::vector<unsigned char> buffer_;
};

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
  // reparse point that leads elsewhere), not a regular file, or the source
  // archive by another name. A file that has other names too is not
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
  std::uint64_t written_ = 0;  // bytes of the open file known to be the archive's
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

// Console text is written as the bytes of code page 437; this is how they
// reach the reader.
enum class console_form {
  bytes,       // unchanged: a file, a pipe, or a terminal in another encoding
  utf8_frame,  // a terminal that expects UTF-8: the frame goes in UTF-8
  unicode,     // a Windows console: every character through its Unicode
               // call, so the code page and the C runtime change nothing
};

// What the form depends on: what standard output is.
struct output_facts {
  bool windows_console = false;  // GetConsoleMode succeeds on it
  bool terminal = false;         // a POSIX terminal
  bool terminal_utf8 = false;    // the user's locale there is UTF-8
};
[[nodiscard]] console_form choose_console_form(const output_facts& facts);
// The form for this process's standard output, decided at the first call.
[[nodiscard]] console_form console_form_in_use();

// The box-drawing character that a frame byte of code page 437 stands for
// (U+250C for 0xDA, and so on); 0 for any other byte.
[[nodiscard]] char16_t frame_character(unsigned char byte);
// Console text as a Windows console's Unicode call takes it: each newline
// as a carriage return and a line feed, the frame as its box characters,
// ASCII as it stands, and U+FFFD for any other byte.
[[nodiscard]] std::u16string console_text_as_utf16(std::string_view text);

// Writes text to standard output through a buffer. Failures are ignored:
// the console is where failures would be reported.
void console_write(std::string_view text);
// Sends what is buffered to the console now.
void console_flush();

// What a program can tell about the console it runs on.
struct console_facts {
  bool input_is_console = false;
  bool output_is_console = false;
  unsigned long processes = 0;  // attached to the console, this one included
  bool window_visible = false;
};
// True when the console was made for this process alone and a person can
// see it, as after a double-click in Explorer: its window closes the
// moment the process ends.
[[nodiscard]] bool console_closes_with_process(const console_facts& facts);

// Flushes the console and ends the process with `status`. Where the console
// window would close with the process, it first waits for Enter, so that
// the run's last line can be read.
[[noreturn]] void exit_process(int status);

}  // namespace platform
