#include "app/banner.h"

#include "app/version.h"
#include "platform/platform.h"

// Frame bytes are written as separate literals, so that the text after them
// is never read as more hex digits.
const std::array<std::string_view, 12> banner_lines = {
    "\n\n",
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xBF\n",
    "\xB3" "          Quorvandelish  v." QUORVANDELISH_VERSION "          " "\xB3\n",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xB4\n",
    "\xB3" "    by the Quorvandelish developers     " "\xB3\n",
    "\xB3" "  Mail: authors@quorvandelish.invalid   " "\xB3\n",
    "\xB3" " For games that keep sounds in SFX.RES  " "\xB3\n",
    "\xB3" "                                        " "\xB3\n",
    "\xB3" "  Provided as is, without any warranty  " "\xB3\n",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xB4\n",
    "\xB3" " Run this tool from your game directory " "\xB3\n",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xD9\n",
};

std::string frame_as_utf8(std::string_view line) {
  std::string out;
  out.reserve(line.size() * 3);
  for (const char c : line) {
    const char16_t box = platform::frame_character(static_cast<unsigned char>(c));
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

void print_banner() {
  const bool utf8 =
      platform::console_form_in_use() == platform::console_form::utf8_frame;
  for (const std::string_view line : banner_lines) {
    if (utf8) {
      platform::console_write(frame_as_utf8(line));
    } else {
      platform::console_write(line);
    }
  }
}
