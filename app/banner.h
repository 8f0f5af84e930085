#pragma once

#include <array>
#include <string>
#include <string_view>

// The framed box every run opens with, as the bytes of code page 437: two
// newlines, then eleven lines of 43 bytes (a frame byte, 40 columns, a frame
// byte, a newline).
extern const std::array<std::string_view, 12> banner_lines;

// The same bytes with the eight frame bytes as UTF-8 box-drawing
// characters, for a terminal that expects UTF-8.
std::string frame_as_utf8(std::string_view line);

// Writes the banner to standard output, one write per line: unchanged, or
// with its frame in UTF-8 where the terminal expects UTF-8.
void print_banner();
