#pragma once

#include <string_view>

// Every text the player reads from the program, in one place. The build
// reads this file too: the players' guides, the manual page and the Windows
// version details take these texts from here, so each is written once, and
// the tests and checks read them here rather than copy them. Keep each on a
// line of its own, as it stands, with no escapes: the build stops on any
// line here that it cannot read.
namespace texts {

// A message that ends the run with a failure. Only these reach the
// program's failure path, and the documents explain each one: the checks
// know the messages by this kind, never by their words.
struct failure {
  std::string_view text;
};

// clang-format off
constexpr failure missing_archive = {"No SFX.RES found. Terminating..."};
constexpr failure unreadable_archive = {"SFX.RES can not be read. Terminating..."};
constexpr failure destination = {"Destination file can not be created. Terminating..."};
// Eleven blanks on a line of their own, then the progress line, which the
// done text completes.
constexpr std::string_view blank_line = "           ";
constexpr std::string_view progress = "Extracting in progress... ";
constexpr std::string_view done = "Done!";
// Where the console window closes with the program (a double-click on
// Windows), shown on a line of its own before it waits for Enter.
constexpr std::string_view close_prompt = "Press Enter to close this window.";

// The banner's own lines, each centred in its frame. The title is followed
// by the version that CMakeLists.txt sets.
constexpr std::string_view title = "Quorvandelish  v.";
constexpr std::string_view credit = "by the Quorvandelish developers";
constexpr std::string_view contact = "Mail: authors@quorvandelish.invalid";
constexpr std::string_view games = "For games that keep sounds in SFX.RES";
constexpr std::string_view warranty = "Provided as is, without any warranty";
constexpr std::string_view instruction = "Run this tool from your game directory";
// Who holds the rights, as Explorer's Properties show the Windows program.
constexpr std::string_view copyright = "Copyright 2026 the Quorvandelish developers";
// clang-format on

}  // namespace texts
