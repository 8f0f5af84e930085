#pragma once

#include <string_view>

// Every text the player reads from the program, in one place. The build
// reads this file too: the players' guides, the manual page and the Windows
// version details take these texts from here, so each is written once.
// Keep each on a line of its own, as it stands, with no escapes.
namespace texts {

// clang-format off
constexpr std::string_view missing_archive = "No SFX.RES found. Terminating...";
constexpr std::string_view unreadable_archive = "SFX.RES can not be read. Terminating...";
constexpr std::string_view destination = "Destination file can not be created. Terminating...";
// The progress line; the done text completes it.
constexpr std::string_view progress = "Extracting in progress... ";
constexpr std::string_view done = "Done!";

// The banner's own lines, each centred in its frame.
constexpr std::string_view credit = "by the Quorvandelish developers";
constexpr std::string_view contact = "Mail: authors@quorvandelish.invalid";
constexpr std::string_view games = "For games that keep sounds in SFX.RES";
constexpr std::string_view warranty = "Provided as is, without any warranty";
constexpr std::string_view instruction = "Run this tool from your game directory";
// clang-format on

}  // namespace texts
