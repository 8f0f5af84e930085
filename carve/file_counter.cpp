#include "carve/file_counter.h"

void file_counter::advance_counter() {
  advanced_ = true;
  for (std::size_t at = name_.size() - suffix_size; at > digits_from; --at) {
    char& digit = name_[at - 1];
    if (digit != '9') {
      ++digit;
      return;
    }
    digit = '0';
  }
  name_.insert(name_.begin() + digits_from, '1');
}
