#include <gtest/gtest.h>

#include <string>

#include "platform/console_text.h"

namespace {

// The window of a console made for the tool alone closes when it ends, so
// only then does it wait for Enter; everywhere else the run ends as it is.
TEST(console_closes_with_process, only_for_a_visible_console_of_its_own) {
  const struct {
    const char* what;
    platform::console_facts facts;
    bool closes;
  } rows[] = {
      {"double-clicked in Explorer", {true, true, 1, true}, true},
      {"run from cmd.exe or PowerShell", {true, true, 2, true}, false},
      {"output to a file or a pipe", {true, false, 1, true}, false},
      {"input from a file or a pipe", {false, true, 1, true}, false},
      {"started with no window, or under Wine from a terminal",
       {true, true, 1, false},
       false},
      {"the process list could not be read", {true, true, 0, true}, false},
      {"no console at all, as on Linux", {}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::console_closes_with_process(row.facts), row.closes)
        << row.what;
  }
}

// A Windows console gets every character through its Unicode call, so that
// neither its code page nor the C runtime can garble the frame; a file or a
// pipe always gets the bytes as written.
TEST(console_form, follows_what_standard_output_is) {
  using platform::console_form;
  const struct {
    const char* what;
    platform::output_facts facts;
    console_form form;
  } rows[] = {
      {"a Windows console, any code page",
       {true, false, false},
       console_form::unicode},
      {"Wine's console on a Linux terminal",
       {true, true, true},
       console_form::unicode},
      {"a file or a pipe, on Windows or Linux", {}, console_form::bytes},
      {"a Linux terminal in UTF-8",
       {false, true, true},
       console_form::utf8_frame},
      {"a Linux terminal in another encoding",
       {false, true, false},
       console_form::bytes},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::choose_console_form(row.facts), row.form) << row.what;
  }
}

TEST(console_text_as_utf16, draws_the_frame_and_ends_lines_as_a_console_does) {
  EXPECT_EQ(platform::console_text_as_utf16(
                "\xDA\xC4\xBF\n\xB3 v.1.0 \xB3\n\xC3\xB4\xC0\xD9"),
            u"\u250C\u2500\u2510\r\n\u2502 v.1.0 \u2502\r\n"
            u"\u251C\u2524\u2514\u2518");
  EXPECT_EQ(platform::console_text_as_utf16("Done!\n\nPress Enter."),
            u"Done!\r\n\r\nPress Enter.");
  EXPECT_EQ(platform::console_text_as_utf16("\xE9"), u"\uFFFD");
  EXPECT_EQ(platform::console_text_as_utf16(""), u"");
}

TEST(frame_as_utf8, frame_becomes_utf8_box_drawing_and_text_stays) {
  std::string top = u8"\u250C";
  for (int i = 0; i < 40; ++i) top += u8"\u2500";
  top += u8"\u2510\n";
  std::string top_bytes = "\xDA";
  top_bytes += std::string(40, '\xC4');
  top_bytes += "\xBF\n";
  EXPECT_EQ(platform::frame_as_utf8(top_bytes), top);
  EXPECT_EQ(platform::frame_as_utf8("\xC3\xB4\xC0\xD9\xB3 RIFF \n\x1a"),
            u8"\u251C\u2524\u2514\u2518\u2502 RIFF \n\x1a");
  EXPECT_EQ(platform::frame_as_utf8("\n\n"), "\n\n");
}

}  // namespace
