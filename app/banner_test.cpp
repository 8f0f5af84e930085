#include "app/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "app/version.h"

namespace {

constexpr char vertical = '\xB3';

std::string content(std::string_view line) {
  return std::string(line.substr(1, banner_columns));
}

TEST(banner, every_box_line_is_43_bytes_with_its_frame_in_place) {
  static_assert(banner_columns == 40 && banner_line_size == 43,
                "an 80-column console shows the frame whole");
  const struct {
    int entry;
    char first, fill, last;
  } frames[] = {
      {2, '\xDA', '\xC4', '\xBF'},
      {4, '\xC3', '\xC4', '\xB4'},
      {10, '\xC3', '\xC4', '\xB4'},
      {12, '\xC0', '\xC4', '\xD9'},
  };
  EXPECT_EQ(banner_lines[0], "\n\n");
  std::size_t total = banner_lines[0].size();
  for (std::size_t i = 1; i < banner_lines.size(); ++i) {
    const std::string_view line = banner_lines[i];
    total += line.size();
    ASSERT_EQ(line.size(), 43u) << "entry " << i + 1;
    EXPECT_EQ(line[42], '\n') << "entry " << i + 1;
    char first = vertical, last = vertical;
    for (const auto& frame : frames) {
      if (frame.entry == static_cast<int>(i) + 1) {
        first = frame.first;
        last = frame.last;
        EXPECT_EQ(content(line), std::string(40, frame.fill)) << frame.entry;
      }
    }
    EXPECT_EQ(line[0], first) << "entry " << i + 1;
    EXPECT_EQ(line[41], last) << "entry " << i + 1;
  }
  EXPECT_EQ(total, 475u);
  EXPECT_EQ(banner_lines[3], banner_lines[9]);
}

// Each box line holds its text from app/texts.h, centred: the blanks on
// its two sides differ by one at most, the left side being the shorter.
TEST(banner, every_text_stands_centred_on_its_line) {
  const std::string title = std::string(texts::title) + QUORVANDELISH_VERSION;
  const struct {
    int entry;
    std::string_view text;
  } rows[] = {
      {3, title},
      {5, texts::credit},
      {6, texts::contact},
      {7, texts::games},
      {8, ""},
      {9, texts::warranty},
      {11, texts::instruction},
  };
  for (const auto& row : rows) {
    const std::string text = content(banner_lines[row.entry - 1]);
    if (row.text.empty()) {
      EXPECT_EQ(text, std::string(40, ' ')) << "entry " << row.entry;
      continue;
    }
    const std::size_t left = text.find_first_not_of(' ');
    ASSERT_NE(left, std::string::npos) << "entry " << row.entry;
    const std::size_t right = 39 - text.find_last_not_of(' ');
    EXPECT_EQ(text.substr(left, 40 - left - right), row.text)
        << "entry " << row.entry;
    EXPECT_GE(left, 1u) << "entry " << row.entry;
    EXPECT_TRUE(right == left || right == left + 1)
        << "entry " << row.entry << ": '" << text << "'";
    for (const char c : text) {
      EXPECT_TRUE(c >= ' ' && c <= '~') << "entry " << row.entry;
    }
  }
}

// The title line is the title's words and then the version, as one text:
// centred whole for every length of version that fits.
TEST(banner, a_line_of_two_parts_is_centred_as_one) {
  const struct {
    const char* text;
    const char* more;
    const char* content;  // the 40 columns
  } rows[] = {
      {"", "", "                                        "},
      {"x", "", "                   x                    "},
      {"Name  v.", "1.0", "              Name  v.1.0               "},
      {"Name  v.", "1.10", "              Name  v.1.10              "},
      {"Name  v.", "10.20.30", "            Name  v.10.20.30            "},
      {"Name  v.", "123456789.123456789.1234567890",
       " Name  v.123456789.123456789.1234567890 "},
      {"", "abcdefghijklmnopqrstuvwxyz0123456789AB",
       " abcdefghijklmnopqrstuvwxyz0123456789AB "},
  };
  for (const auto& row : rows) {
    const auto line = centred_box_line(row.text, row.more);
    const std::string_view view(line.data(), line.size());
    EXPECT_EQ(view.front(), vertical) << row.more;
    EXPECT_EQ(view.substr(41), "\xB3\n") << row.more;
    EXPECT_EQ(content(view), row.content) << row.text << row.more;
  }
}

}  // namespace
