#include "app/banner.h"

#include "app/version.h"
#include "platform/console.h"

namespace {
// Built from the version set in CMakeLists.txt, so that a longer version
// still leaves the frame whole: up to 21 characters fit.
constexpr std::string_view title = "Quorvandelish  v." QUORVANDELISH_VERSION;
static_assert(title.size() <= 38, "the version no longer fits the frame");
constexpr std::array<char, 43> title_line = centred_box_line(title);
}  // namespace

// Frame bytes are written as separate literals, so that the text after them
// is never read as more hex digits.
const std::array<std::string_view, 12> banner_lines = {
    "\n\n",
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xBF\n",
    std::string_view(title_line.data(), title_line.size()),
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

void print_banner() {
  for (const std::string_view line : banner_lines) {
    platform::console_write(line);
  }
}
