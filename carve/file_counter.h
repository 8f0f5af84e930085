#pragma once

#include <string>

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
  static constexpr std::size_t digits_from = 5;  // after "sound"
  static constexpr std::size_t suffix_size = 4;  // ".wav"
  std::string name_ = "sound001.wav";
  bool advanced_ = false;
};
