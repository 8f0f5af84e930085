#include "app/banner.h"

#include "app/texts.h"
#include "app/version.h"
#include "platform/console.h"

namespace {

// A rule across the frame: `left`, the horizontal bar in every column,
// `right`, a newline.
constexpr banner_line rule_line(char left, char right) {
  banner_line line{};
  line[0] = left;
  for (std::size_t i = 1; i <= banner_columns; ++i) line[i] = '\xC4';
  line[banner_columns + 1] = right;
  line[banner_columns + 2] = '\n';
  return line;
}

constexpr std::string_view view(const banner_line& line) {
  return {line.data(), line.size()};
}

// The title, then the version set in CMakeLists.txt; a longer version
// still leaves the frame whole: up to 21 characters fit.
constexpr std::string_view version = QUORVANDELISH_VERSION;
static_assert(texts::title.size() + version.size() <= banner_text_limit,
              "the version no longer fits the frame");
static_assert(texts::credit.size() <= banner_text_limit &&
                  texts::contact.size() <= banner_text_limit &&
                  texts::games.size() <= banner_text_limit &&
                  texts::warranty.size() <= banner_text_limit &&
                  texts::instruction.size() <= banner_text_limit,
              "a banner text no longer fits the frame");

constexpr banner_line top = rule_line('\xDA', '\xBF');
constexpr banner_line separator = rule_line('\xC3', '\xB4');
constexpr banner_line bottom = rule_line('\xC0', '\xD9');
constexpr banner_line title_line = centred_box_line(texts::title, version);
constexpr banner_line credit_line = centred_box_line(texts::credit);
constexpr banner_line contact_line = centred_box_line(texts::contact);
constexpr banner_line games_line = centred_box_line(texts::games);
constexpr banner_line empty_line = centred_box_line("");
constexpr banner_line warranty_line = centred_box_line(texts::warranty);
constexpr banner_line instruction_line = centred_box_line(texts::instruction);

}  // namespace

const std::array<std::string_view, 12> banner_lines = {
    "\n\n",
    view(top),
    view(title_line),
    view(separator),
    view(credit_line),
    view(contact_line),
    view(games_line),
    view(empty_line),
    view(warranty_line),
    view(separator),
    view(instruction_line),
    view(bottom),
};

void print_banner() {
  for (const std::string_view line : banner_lines) {
    platform::console_write(line);
  }
}
