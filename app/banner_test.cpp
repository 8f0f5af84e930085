#include "app/banner.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(banner, fixed_lines_are_exact_and_free_text_is_centred) {
  const auto title =
      centred_box_line("Quorvandelish  v." QUORVANDELISH_VERSION);
  EXPECT_EQ(banner_lines[2], std::string_view(title.data(), title.size()));
  EXPECT_EQ(content(banner_lines[7]), std::string(40, ' '));
  EXPECT_EQ(content(banner_lines[10]),
            " Run this tool from your game directory ");
  for (const int entry : {5, 6, 7, 9}) {
    const std::string text = content(banner_lines[entry - 1]);
    const std::size_t left = text.find_first_not_of(' ');
    ASSERT_NE(left, std::string::npos) << "entry " << entry;
    const std::size_t right = 39 - text.find_last_not_of(' ');
    EXPECT_GE(left, 1u) << "entry " << entry;
    EXPECT_GE(right, 1u) << "entry " << entry;
    EXPECT_LE(left > right ? left - right : right - left, 1u)
        << "entry " << entry << ": '" << text << "'";
    for (const char c : text) {
      EXPECT_TRUE(c >= ' ' && c <= '~') << "entry " << entry;
    }
  }
}

// The title line follows the version set in the build, and stays framed
// and centred for any version that fits.
TEST(banner, title_line_is_centred_for_every_version) {
  const struct {
    const char* version;
    const char* content;  // the 40 columns
  } rows[] = {
      {"1.0", "          Quorvandelish  v.1.0          "},
      {"1.10", "         Quorvandelish  v.1.10          "},
      {"2.0.1", "         Quorvandelish  v.2.0.1         "},
      {"10.20.30", "       Quorvandelish  v.10.20.30        "},
      {"123456789.123456789.1", " Quorvandelish  v.123456789.123456789.1 "},
  };
  for (const auto& row : rows) {
    const std::string text = std::string("Quorvandelish  v.") + row.version;
    const auto line = centred_box_line(text);
    const std::string_view view(line.data(), line.size());
    EXPECT_EQ(view.front(), vertical) << row.version;
    EXPECT_EQ(view.substr(41), "\xB3\n") << row.version;
    EXPECT_EQ(content(view), row.content) << row.version;
  }
}

}  // namespace
