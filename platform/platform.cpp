#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/native.h"

namespace platform {

namespace {
// Small writes, such as the signature that opens each file, are gathered;
// large spans go straight through.
constexpr std::size_t output_buffer_size = 64 * 1024;
// One mapped window at a time, each replacing the last, so memory stays the
// same whatever the archive's size.
constexpr std::size_t window_size = 1024 * 1024;
// Where the archive is read instead, blocks this size stay in the core's
// cache between the read, the scan and the write.
constexpr std::size_t read_size = 64 * 1024;

constexpr std::string_view close_prompt = "\nPress Enter to close this window.";
}  // namespace

bool archive_file::open(const char* name) {
  close();
  handle_ = native::open_for_reading(name);
  if (handle_ == no_handle) return false;
  mapping_ = true;
  const std::int64_t size = native::file_size(handle_);
  known_size_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  return true;
}

std::ptrdiff_t archive_file::next(const unsigned char*& data) {
  if (failed_ || !lent_bytes_intact()) {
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
  if (buffer_.empty()) buffer_.resize(read_size);
  const std::ptrdiff_t got =
      native::read(handle_, buffer_.data(), buffer_.size());
  if (got > 0) offset_ += static_cast<std::uint64_t>(got);
  // An end below what was already lent is a cut, not the archive's end.
  failed_ = got < 0 || (got == 0 && !lent_bytes_intact());
  data = buffer_.data();
  return failed_ ? -1 : got;
}

bool archive_file::lent_bytes_intact() {
  if (cut_) return false;
  if (handle_ == no_handle) return true;
  if ((window_ != nullptr && !native::window_intact()) || cut_short()) {
    cut_ = true;
    failed_ = true;
    return false;
  }
  return true;
}

bool archive_file::cut_short() {
  const std::int64_t size = native::file_size(handle_);
  if (size < 0) return false;  // cannot be told; the reads will tell
  const auto now = static_cast<std::uint64_t>(size);
  known_size_ = std::max(known_size_, now);
  return known_size_ >= offset_ && now < offset_;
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
  offset_ = 0;
  known_size_ = 0;
  mapping_ = false;
  failed_ = false;
  cut_ = false;
}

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

bool reparse_tag_leads_elsewhere(std::uint32_t tag) {
  // The name-surrogate bit, which Windows tests with IsReparseTagNameSurrogate.
  constexpr std::uint32_t name_surrogate = 0x20000000;
  return (tag & name_surrogate) != 0;
}

console_form choose_console_form(const output_facts& facts) {
  if (facts.windows_console) return console_form::unicode;
  if (facts.terminal && facts.terminal_utf8) return console_form::utf8_frame;
  return console_form::bytes;
}

console_form console_form_in_use() {
  static const console_form form =
      choose_console_form(native::read_output_facts());
  return form;
}

char16_t frame_character(unsigned char byte) {
  switch (byte) {
    case 0xDA: return u'\u250C';
    case 0xBF: return u'\u2510';
    case 0xC0: return u'\u2514';
    case 0xD9: return u'\u2518';
    case 0xC4: return u'\u2500';
    case 0xB3: return u'\u2502';
    case 0xC3: return u'\u251C';
    case 0xB4: return u'\u2524';
    default: return 0;
  }
}

std::u16string console_text_as_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += u"\r\n";
    } else if (byte < 0x80) {
      out += static_cast<char16_t>(byte);
    } else if (const char16_t box = frame_character(byte)) {
      out += box;
    } else {
      // The tool writes no other byte; one that slipped in shows as such.
      out += u'\uFFFD';
    }
  }
  return out;
}

namespace {
// Text for a Windows console, gathered until the next flush as stdout's own
// buffer would gather it.
std::string& pending_console_text() {
  static std::string text;
  return text;
}
}  // namespace

void console_write(std::string_view text) {
  if (console_form_in_use() == console_form::unicode) {
    pending_console_text().append(text);
    return;
  }
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_flush() {
  if (console_form_in_use() == console_form::unicode) {
    std::string& text = pending_console_text();
    if (!text.empty()) native::write_console(console_text_as_utf16(text));
    text.clear();
    return;
  }
  (void)std::fflush(stdout);
}

bool console_closes_with_process(const console_facts& facts) {
  return facts.input_is_console && facts.output_is_console &&
         facts.processes == 1 && facts.window_visible;
}

void exit_process(int status) {
  if (console_closes_with_process(native::read_console_facts())) {
    console_write(close_prompt);
    console_flush();
    native::wait_for_enter();
  }
  console_flush();
  std::exit(status);
}

}  // namespace platform
