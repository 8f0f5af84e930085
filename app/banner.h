#pragma once

#include <array>
#include <string_view>

// The framed box every run opens with, as the bytes of code page 437: two
// newlines, then eleven lines of 43 bytes (a frame byte, 40 columns, a frame
// byte, a newline).
extern const std::array<std::string_view, 12> banner_lines;

// Writes the banner to the console, one write per line; the console shows
// its frame as its reader expects.
void print_banner();
