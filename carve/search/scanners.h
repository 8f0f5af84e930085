#pragma once

#include <cstddef>

#include "carve/signature_search.h"

// Each processor's scan, in its own file beside this one; only those this
// build has are declared (carve/signature_search.h).
using scan_function = scan_result(const unsigned char* data, std::size_t pos,
                                  std::size_t end, scan_mode mode);

namespace words {
scan_function scan;
}
#if QUORVANDELISH_X86
namespace sse2 {
scan_function scan;
}
namespace avx2 {
scan_function scan;
}
#endif
#if QUORVANDELISH_NEON
namespace neon {
scan_function scan;
}
#endif
