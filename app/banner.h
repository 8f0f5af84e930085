#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The framed box every run opens with, as the bytes of code page 437: two
// newlines, then eleven lines of 43 bytes (a frame byte, 40 columns, a frame
// byte, a newline).
extern const std::array<std::string_view, 12> banner_lines;

// A box line of the banner: the frame's bar, `text` centred in the 40
// columns (the left side one blank shorter where the two cannot be equal),
// the bar again and a newline. Whole for texts of up to 38 characters,
// which leave at least one blank on each side.
constexpr std::array<char, 43> centred_box_line(std::string_view text) {
  std::array<char, 43> line{};
  const std::size_t left = (40 - text.size()) / 2;
  line[0] = '\xB3';
  for (std::size_t i = 1; i <= 40; ++i) line[i] = ' ';
  for (std::size_t i = 0; i < text.size(); ++i) line[1 + left + i] = text[i];
  line[41] = '\xB3';
  line[42] = '\n';
  return line;
}

// Writes the banner to the console, one write per line; the console shows
// its frame as its reader expects.
void print_banner();
