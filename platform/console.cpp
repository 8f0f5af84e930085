#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console_native.h"
#include "platform/console_text.h"

namespace platform {

namespace {

// The form for this process's standard output, decided at the first write.
console_form form_in_use() {
  static const console_form form =
      choose_console_form(native::read_output_facts());
  return form;
}

// Text for a Windows console, gathered until the next flush as stdout's own
// buffer would gather it.
std::string& pending_console_text() {
  static std::string text;
  return text;
}

}  // namespace

void outlive_the_console() { native::ignore_lost_console(); }

console_form choose_console_form(const output_facts& facts) {
  if (facts.windows_console) return console_form::unicode;
  if (facts.terminal && facts.terminal_utf8) return console_form::utf8_frame;
  return console_form::bytes;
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

std::string frame_as_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const char16_t box = frame_character(static_cast<unsigned char>(c));
    if (box == 0) {
      out += c;
      continue;
    }
    // Three bytes: every box character lies between U+0800 and U+FFFF.
    out += static_cast<char>(0xE0 | (box >> 12));
    out += static_cast<char>(0x80 | ((box >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (box & 0x3F));
  }
  return out;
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

void console_write(std::string_view text) {
  switch (form_in_use()) {
    case console_form::unicode: pending_console_text().append(text); return;
    case console_form::utf8_frame: {
      const std::string converted = frame_as_utf8(text);
      (void)std::fwrite(converted.data(), 1, converted.size(), stdout);
      return;
    }
    case console_form::bytes:
      (void)std::fwrite(text.data(), 1, text.size(), stdout);
      return;
  }
}

void console_flush() {
  if (form_in_use() == console_form::unicode) {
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

void exit_process(int status, std::string_view close_prompt) {
  if (console_closes_with_process(native::read_console_facts())) {
    console_write("\n");
    console_write(close_prompt);
    console_flush();
    native::wait_for_enter();
  }
  console_flush();
  std::exit(status);
}

}  // namespace platform
