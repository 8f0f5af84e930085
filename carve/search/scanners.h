#pragma once

#include <cstddef>

#include "carve/signature_search.h"

// Each processor's scan, in its own file beside this one; only those this
// build has are declared (carve/signature_search.h).

namespace words {
scan_result scan(const unsigned char* data, std::size_t pos, std::size_t end,
                 scan_mode mode);
}

#if QUORVANDELISH_X86
namespace sse2 {
scan_result scan(const unsigned char* data, std::size_t pos, std::size_t end,
                 scan_mode mode);
}
namespace avx2 {
scan_result scan(const unsigned char* data, std::size_t pos, std::size_t end,
                 scan_mode mode);
}
#endif

#if QUORVANDELISH_NEON
namespace neon {
scan_result scan(const unsigned char* data, std::size_t pos, std::size_t end,
                 scan_mode mode);
}
#endif
