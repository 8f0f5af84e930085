#pragma once

#include <string>
#include <string_view>

// Numbers the sound files of one run: sound001.wav, sound002.wav, ...
// Past 999 the number widens (sound1000.wav) instead of leaving the digits.
// The name is kept whole and its digits stepped in place: the carve asks for
// one at every signature.
class file_counter {
 public:
  // The file name for the current number, without a directory part.
  [[nodiscard]] std::string make_output_name() const { return name_; }
  // True until the first file of the run has been numbered.
  [[nodiscard]] bool at_first() const { return !advanced_; }
  // Steps the number by one.
  void advance_counter();

 private:
  static constexpr std::string_view prefix = "sound";
  static constexpr std::string_view suffix = ".wav";
  std::string name_ = std::string(prefix) + "001" + std::string(suffix);
  bool advanced_ = false;
};
