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

// The box-drawing characters U+250C, U+2510, U+2514, U+2518, U+2500, U+2502,
// U+251C and U+2524, in the order of the cases below.
std::string frame_as_utf8(std::string_view line) {
  std::string out;
  out.reserve(line.size() * 3);
  for (const char c : line) {
    switch (static_cast<unsigned char>(c)) {
      case 0xDA: out += "\xE2\x94\x8C"; break;
      case 0xBF: out += "\xE2\x94\x90"; break;
      case 0xC0: out += "\xE2\x94\x94"; break;
      case 0xD9: out += "\xE2\x94\x98"; break;
      case 0xC4: out += "\xE2\x94\x80"; break;
      case 0xB3: out += "\xE2\x94\x82"; break;
      case 0xC3: out += "\xE2\x94\x9C"; break;
      case 0xB4: out += "\xE2\x94\xA4"; break;
      default: out += c;
    }
  }
  return out;
}

void print_banner() {
  const bool utf8 = platform::console_expects_utf8();
  for (const std::string_view line : banner_lines) {
    if (utf8) {
      platform::console_write(frame_as_utf8(line));
    } else {
      platform::console_write(line);
    }
  }
}
