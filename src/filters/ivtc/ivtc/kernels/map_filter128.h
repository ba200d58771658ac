// The comb-map filter on 16 map bytes a step, for the SSE2 and AVX files, each
// compiling it with its own flags. Column sums and ORs go through a chunk row
// of their own as in the plain member; each row ends by the plain rule and no
// load reaches past a row's width.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/kernels/vector128.h"

namespace ivtc {
namespace {

namespace map128 {

constexpr int32_t kChunk = 256;

inline __m128i Load(const uint8_t* p) { return simd::V128::Load(p); }
inline void Store(uint8_t* p, __m128i v) { simd::V128::Store(p, v); }

// The window sum of a point saturates at 255, which keeps "more than 9" exact.
void KeepCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  const __m128i one = _mm_set1_epi8(1), nine = _mm_set1_epi8(9), zero = _mm_setzero_si128();
  for (int32_t y = first; y < end; ++y) {
    uint8_t* work = a.work + y * a.stride;
    std::memset(work, 0, static_cast<size_t>(a.stride));
    if (y < 2 || y >= h - 2 || w < 5) continue;
    const uint8_t* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = a.map + (y - 2 + k) * a.stride;
    for (int32_t x0 = 2; x0 < w - 2; x0 += kChunk) {
      const int32_t x1 = std::min(x0 + kChunk, w - 2);
      // Column sums of columns x0 - 2 .. x1 + 1.
      const int32_t base = x0 - 2, n = x1 - x0 + 4;
      uint8_t column[kChunk + 4];
      int32_t i = 0;
      for (; i + 16 <= n; i += 16) {
        const int32_t x = base + i;
        const __m128i s = _mm_add_epi8(_mm_add_epi8(Load(rows[0] + x), Load(rows[1] + x)),
                                       _mm_add_epi8(_mm_add_epi8(Load(rows[2] + x), Load(rows[3] + x)), Load(rows[4] + x)));
        Store(column + i, s);
      }
      for (; i < n; ++i) {
        const int32_t x = base + i;
        column[i] = static_cast<uint8_t>(rows[0][x] + rows[1][x] + rows[2][x] + rows[3][x] + rows[4][x]);
      }
      int32_t x = x0;
      for (; x + 16 <= x1; x += 16) {
        const uint8_t* c = column + (x - x0);
        const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(_mm_adds_epu8(Load(c), Load(c + 1)), _mm_adds_epu8(Load(c + 2), Load(c + 3))),
                                          Load(c + 4));
        const __m128i many = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_subs_epu8(sum, nine), zero), _mm_cmpeq_epi8(Load(rows[2] + x), one));
        Store(work + x, _mm_and_si128(many, one));
      }
      for (; x < x1; ++x) {
        const uint8_t* c = column + (x - x0);
        const int sum = c[0] + c[1] + c[2] + c[3] + c[4];
        work[x] = (rows[2][x] == 1 && sum > 9) ? 1 : 0;
      }
    }
  }
}

void GrowCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  for (int32_t y = first; y < end; ++y) {
    uint8_t* map = a.map + y * a.stride;
    std::memset(map, 0, static_cast<size_t>(a.stride));
    const int32_t top = std::max(y - 2, 0), bottom = std::min(y + 2, h - 1);
    // Column x is marked from points x - 2 .. x + 1; column[k] holds the OR of column x0 - 2 + k.
    for (int32_t x0 = 0; x0 < w; x0 += kChunk) {
      const int32_t x1 = std::min(x0 + kChunk, w);
      const int32_t from = std::max(x0 - 2, 0), to = std::min(x1 + 1, w);
      uint8_t column[kChunk + 3] = {};
      uint8_t* c0 = column + (from - x0 + 2);
      const int32_t n = to - from;
      for (int32_t yy = top; yy <= bottom; ++yy) {
        const uint8_t* work = a.work + yy * a.stride + from;
        int32_t i = 0;
        for (; i + 16 <= n; i += 16) Store(c0 + i, _mm_or_si128(Load(c0 + i), Load(work + i)));
        for (; i < n; ++i) c0[i] |= work[i];
      }
      int32_t x = x0;
      for (; x + 16 <= x1; x += 16) {
        const uint8_t* c = column + (x - x0);
        const __m128i any = _mm_or_si128(_mm_or_si128(Load(c), Load(c + 1)), _mm_or_si128(Load(c + 2), Load(c + 3)));
        Store(map + x, _mm_andnot_si128(_mm_cmpeq_epi8(any, zero), one));
      }
      for (; x < x1; ++x) {
        const uint8_t* c = column + (x - x0);
        map[x] = (c[0] | c[1] | c[2] | c[3]) != 0 ? 1 : 0;
      }
    }
  }
}

constexpr MapFilterKernels kMapFilter128{&KeepCombPoints, &GrowCombPoints};

}  // namespace map128

}  // namespace
}  // namespace ivtc
