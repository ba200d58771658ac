// The HD resample of the SSE2 and AVX levels, for their files, each compiling
// it with its own flags. The source rows of a large frame are mostly not in
// the caches when the resample reads them, so both fetch the source rows of
// the field rows ahead. SSE2 gathers eight bytes into each store; with SSSE3
// (the AVX file's flags) each block of 16 outputs is shuffled out of the loads
// of its source bytes (HdShuffles), and rows whose blocks need more loads than
// it has are gathered as at SSE2.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "filters/ivtc/ivtc/kernels/resample_rows.h"

namespace ivtc {
namespace {

namespace resample128 {

using resample::PlaneRows;

// Outputs of a row are a whole number of eights (720 and 360).
inline void GatherRow(const uint8_t* s, uint8_t* d, const int32_t* columns, int32_t outputs) {
  for (int32_t e = 0; e < outputs; e += 8) {
    const int32_t* c = columns + e;
    const uint64_t v = uint64_t{s[c[0]]} | uint64_t{s[c[1]]} << 8 | uint64_t{s[c[2]]} << 16 |
                       uint64_t{s[c[3]]} << 24 | uint64_t{s[c[4]]} << 32 | uint64_t{s[c[5]]} << 40 |
                       uint64_t{s[c[6]]} << 48 | uint64_t{s[c[7]]} << 56;
    std::memcpy(d + e, &v, 8);
  }
}

#if defined(__SSSE3__)
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

template <int Loads>
inline void ShuffleRow(const uint8_t* s, uint8_t* d, const HdShuffles& t, int32_t outputs) {
  const int32_t blocks = (outputs + 15) / 16;
  for (int32_t b = 0; b < blocks; ++b) {
    const uint8_t* from = s + t.base[b];
    __m128i v = _mm_shuffle_epi8(Load(from), Load(t.masks[b][0]));
    if constexpr (Loads > 1) v = _mm_or_si128(v, _mm_shuffle_epi8(Load(from + 16), Load(t.masks[b][1])));
    if constexpr (Loads > 2) v = _mm_or_si128(v, _mm_shuffle_epi8(Load(from + 32), Load(t.masks[b][2])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + std::min(16 * b, outputs - 16)), v);
  }
}
static_assert(kHdShuffleLoads == 3, "ShuffleRow takes up to three loads");
#endif

struct RowOps {
  // One field row ahead: far enough for its lines to arrive while a row is
  // written, near enough to stay in the first-level cache.
  static constexpr int32_t kAhead = 1;
  // Every line of the row from its first mapped sample to its last.
  static void Ahead(const uint8_t* s, const PlaneRows& p) {
    const int32_t last = p.columns[p.outputs - 1];
    for (int32_t c = p.columns[0]; c < last; c += 64) _mm_prefetch(reinterpret_cast<const char*>(s + c), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s + last), _MM_HINT_T0);
  }
  static void Row(const uint8_t* s, uint8_t* d, const PlaneRows& p) {
#if defined(__SSSE3__)
    switch (p.shuffles->loads) {
      case 1: return ShuffleRow<1>(s, d, *p.shuffles, p.outputs);
      case 2: return ShuffleRow<2>(s, d, *p.shuffles, p.outputs);
      case 3: return ShuffleRow<3>(s, d, *p.shuffles, p.outputs);
      default: break;
    }
#endif
    GatherRow(s, d, p.columns, p.outputs);
  }
};

void ResampleHd(const ResampleArgs& a, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd) {
  resample::Resample<RowOps>(a, first, end, chromaFirst, chromaEnd);
}

}  // namespace resample128

}  // namespace
}  // namespace ivtc
