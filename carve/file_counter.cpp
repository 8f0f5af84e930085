#include "carve/file_counter.h"

std::string file_counter::make_output_name() const {
  return "sound" + digits_ + ".wav";
}

void file_counter::advance_counter() {
  for (auto digit = digits_.rbegin(); digit != digits_.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  digits_.insert(digits_.begin(), '1');
}
