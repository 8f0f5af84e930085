#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The banner's frame: its bar, this many columns of text, the bar again and
// a newline make each of its lines.
constexpr std::size_t banner_columns = 40;
constexpr std::size_t banner_line_size = banner_columns + 3;
// The longest text a line centres with at least one blank on each side.
constexpr std::size_t banner_text_limit = banner_columns - 2;

using banner_line = std::array<char, banner_line_size>;

// The framed box every run opens with, as the bytes of code page 437: two
// newlines, then eleven lines of banner_line_size bytes.
extern const std::array<std::string_view, 12> banner_lines;

// A box line of the banner: the frame's bar, `text` and then `more`
// centred in the columns (the left side one blank shorter where the two
// cannot be equal), the bar again and a newline. Whole for texts up to
// banner_text_limit together.
constexpr banner_line centred_box_line(std::string_view text,
                                       std::string_view more = {}) {
  banner_line line{};
  const std::size_t size = text.size() + more.size();
  const std::size_t left = (banner_columns - size) / 2;
  line[0] = '\xB3';
  for (std::size_t i = 1; i <= banner_columns; ++i) line[i] = ' ';
  for (std::size_t i = 0; i < size; ++i) {
    line[1 + left + i] = i < text.size() ? text[i] : more[i - text.size()];
  }
  line[banner_columns + 1] = '\xB3';
  line[banner_columns + 2] = '\n';
  return line;
}

// Writes the banner to the console, one write per line; the console shows
// its frame as its reader expects.
void print_banner();
