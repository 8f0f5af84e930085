#include "carve/file_counter.h"

void file_counter::advance_counter() {
  advanced_ = true;
  for (std::size_t at = name_.size() - suffix.size(); at > prefix.size();
       --at) {
    char& digit = name_[at - 1];
    if (digit != '9') {
      ++digit;
      return;
    }
    digit = '0';
  }
  name_.insert(prefix.size(), 1, '1');
}
