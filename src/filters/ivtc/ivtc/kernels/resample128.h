// The HD resample of the SSE2 and AVX levels, for their files, each compiling
// it with its own flags. The source rows of a large frame are mostly not in
// the caches when the resample reads them, so each block of outputs fetches
// the line of the row ahead that the same block will read (spread over the
// row: a burst of a row's lines at once stalls on the misses it starts).
// SSE2 gathers the bytes into the lanes of each store; with SSSE3 (the AVX
// file's flags) each block of 16 outputs is shuffled out of the loads of its
// source bytes (HdShuffles), and rows whose blocks need more loads than it
// has are gathered as at SSE2.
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

// The line of a sample of a row ahead, on the way to the first-level cache.
inline void Fetch(const uint8_t* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }

inline int Word(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

// Eight outputs in the 16-bit lanes, each loaded with the byte after it.
inline __m128i Words8(const uint8_t* s, const int32_t* c) {
  __m128i v = _mm_cvtsi32_si128(Word(s + c[0]));
  v = _mm_insert_epi16(v, Word(s + c[1]), 1);
  v = _mm_insert_epi16(v, Word(s + c[2]), 2);
  v = _mm_insert_epi16(v, Word(s + c[3]), 3);
  v = _mm_insert_epi16(v, Word(s + c[4]), 4);
  v = _mm_insert_epi16(v, Word(s + c[5]), 5);
  v = _mm_insert_epi16(v, Word(s + c[6]), 6);
  return _mm_insert_epi16(v, Word(s + c[7]), 7);
}

// Sixteen outputs a store while the byte after each column is still in the
// row (every column before the last mapped one), then eight assembled in a
// 64-bit word; the outputs of a row are a whole number of eights (720, 360).
inline void GatherRow(const uint8_t* s, uint8_t* d, const int32_t* columns, int32_t outputs, const uint8_t* ahead) {
  const int32_t last = columns[outputs - 1];
  const __m128i low = _mm_set1_epi16(0x00FF);
  int32_t e = 0;
  for (; e + 16 <= outputs && columns[e + 15] < last; e += 16) {
    Fetch(ahead + columns[e + 15]);
    const __m128i lo = _mm_and_si128(Words8(s, columns + e), low), hi = _mm_and_si128(Words8(s, columns + e + 8), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + e), _mm_packus_epi16(lo, hi));
  }
  for (; e < outputs; e += 8) {
    const int32_t* c = columns + e;
    Fetch(ahead + c[7]);
    const uint64_t v = uint64_t{s[c[0]]} | uint64_t{s[c[1]]} << 8 | uint64_t{s[c[2]]} << 16 |
                       uint64_t{s[c[3]]} << 24 | uint64_t{s[c[4]]} << 32 | uint64_t{s[c[5]]} << 40 |
                       uint64_t{s[c[6]]} << 48 | uint64_t{s[c[7]]} << 56;
    std::memcpy(d + e, &v, 8);
  }
}

#if defined(__SSSE3__)
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

template <int Loads>
inline void ShuffleRow(const uint8_t* s, uint8_t* d, const HdShuffles& t, int32_t outputs, const uint8_t* ahead) {
  static_assert(Loads >= 1 && Loads <= kHdShuffleLoads);
  const int32_t blocks = (outputs + 15) / 16;
  for (int32_t b = 0; b < blocks; ++b) {
    Fetch(ahead + t.base[b] + 16 * Loads - 1);
    const uint8_t* from = s + t.base[b];
    __m128i v = _mm_shuffle_epi8(Load(from), Load(t.masks[b][0]));
    for (int k = 1; k < Loads; ++k) v = _mm_or_si128(v, _mm_shuffle_epi8(Load(from + 16 * k), Load(t.masks[b][k])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + std::min(16 * b, outputs - 16)), v);
  }
}
#endif

struct RowOps {
  // Two field rows ahead: a chroma row takes half the time of a luma row,
  // and the rows fetched (four source rows) still fit the first-level cache.
  static constexpr int32_t kAhead = 2;
  // A call of its own a row: inlined into the walk, the loops lose their
  // pointers to the stack.
  [[gnu::noinline]] static void Row(const uint8_t* s, uint8_t* d, const PlaneRows& p, const uint8_t* ahead) {
#if defined(__SSSE3__)
    switch (p.shuffles->loads) {
      case 1: return ShuffleRow<1>(s, d, *p.shuffles, p.outputs, ahead);
      case 2: return ShuffleRow<2>(s, d, *p.shuffles, p.outputs, ahead);
      case 3: return ShuffleRow<3>(s, d, *p.shuffles, p.outputs, ahead);
      case 4: return ShuffleRow<4>(s, d, *p.shuffles, p.outputs, ahead);
      case 5: return ShuffleRow<5>(s, d, *p.shuffles, p.outputs, ahead);
      case 6: return ShuffleRow<6>(s, d, *p.shuffles, p.outputs, ahead);
      default: break;
    }
#endif
    GatherRow(s, d, p.columns, p.outputs, ahead);
  }
};

void ResampleHd(const ResampleArgs& a, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd) {
  resample::Resample<RowOps>(a, first, end, chromaFirst, chromaEnd);
}

}  // namespace resample128

}  // namespace
}  // namespace ivtc
