#pragma once

#include <string>

// Numbers the sound files of one run: sound001.wav, sound002.wav, ...
// Past 999 the number widens (sound1000.wav) instead of leaving the digits.
class file_counter {
 public:
  // The file name for the current number, without a directory part.
  [[nodiscard]] std::string make_output_name() const;
  // True until the first file of the run has been numbered.
  [[nodiscard]] bool at_first() const { return digits_ == first_digits; }
  // Steps the number by one.
  void advance_counter();

 private:
  static constexpr const char* first_digits = "001";
  std::string digits_ = first_digits;
};
