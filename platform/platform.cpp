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
  mapping_ = handle_ != no_handle;
  return handle_ != no_handle;
}

std::ptrdiff_t archive_file::next(const unsigned char*& data) {
  if (failed_ || (window_ != nullptr && !native::window_intact())) {
    failed_ = true;
    return -1;
  }
  if (mapping_) {
    const std::size_t got =
        native::map_window(handle_, offset_, window_size, window_);
    if (got > 0) {
      offset_ += got;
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
  failed_ = got < 0;
  data = buffer_.data();
  return got;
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
  mapping_ = false;
  failed_ = false;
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
    if (!native::write_both(handle_, buffer_.data(), buffered_, data, size)) {
      failed_ = true;
    }
    buffered_ = 0;
    return;
  }
  write_through(buffer_.data(), buffered_);
  std::copy(data, data + size, buffer_.data());
  buffered_ = size;
}

void output_file::write_through(const unsigned char* data, std::size_t size) {
  if (!failed_ && size > 0 && !native::write_all(handle_, data, size)) {
    failed_ = true;
  }
}

bool output_file::close() {
  if (handle_ == no_handle) return true;
  write_through(buffer_.data(), buffered_);
  const bool closed = native::close(handle_);
  const bool ok = closed && !failed_;
  handle_ = no_handle;
  failed_ = false;
  buffered_ = 0;
  return ok;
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
