// The comb-map filter's rows on 16 map bytes a step, for the SSE2 and AVX
// files, each compiling them with its own flags; each row ends by the plain
// rule and no load reaches past the entries it is given.
#pragma once

#include <emmintrin.h>

#include "filters/ivtc/ivtc/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace ivtc {
namespace {

namespace map128 {

inline __m128i Load(const uint8_t* p) { return simd::V128::Load(p); }
inline void Store(uint8_t* p, __m128i v) { simd::V128::Store(p, v); }

struct VectorMapRows {
  static void ColumnSums(const uint8_t* const* rows, int32_t x, uint8_t* column, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const int32_t c = x + i;
      Store(column + i, _mm_add_epi8(_mm_add_epi8(Load(rows[0] + c), Load(rows[1] + c)),
                                     _mm_add_epi8(_mm_add_epi8(Load(rows[2] + c), Load(rows[3] + c)), Load(rows[4] + c))));
    }
    forms::ColumnSumsFrom(rows, x, column, i, n);
  }
  // The window sum saturates at 255, which keeps "more than 9" exact.
  static void Keep(const uint8_t* column, const uint8_t* centre, uint8_t* work, int32_t n) {
    const __m128i one = _mm_set1_epi8(1), nine = _mm_set1_epi8(9), zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const uint8_t* c = column + i;
      const __m128i sum = _mm_adds_epu8(
          _mm_adds_epu8(_mm_adds_epu8(Load(c), Load(c + 1)), _mm_adds_epu8(Load(c + 2), Load(c + 3))), Load(c + 4));
      const __m128i many = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_subs_epu8(sum, nine), zero),
                                            _mm_cmpeq_epi8(Load(centre + i), one));
      Store(work + i, _mm_and_si128(many, one));
    }
    forms::KeepFrom(column, centre, work, i, n);
  }
  static void OrRow(uint8_t* column, const uint8_t* work, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) Store(column + i, _mm_or_si128(Load(column + i), Load(work + i)));
    forms::OrRowFrom(column, work, i, n);
  }
  static void Mark(const uint8_t* column, uint8_t* map, int32_t n) {
    const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const uint8_t* c = column + i;
      const __m128i any = _mm_or_si128(_mm_or_si128(Load(c), Load(c + 1)), _mm_or_si128(Load(c + 2), Load(c + 3)));
      Store(map + i, _mm_andnot_si128(_mm_cmpeq_epi8(any, zero), one));
    }
    forms::MarkFrom(column, map, i, n);
  }
};

constexpr MapFilterKernels kMapFilter128{&forms::KeepCombPoints<VectorMapRows>,
                                         &forms::GrowCombPoints<VectorMapRows>};

}  // namespace map128

}  // namespace
}  // namespace ivtc
