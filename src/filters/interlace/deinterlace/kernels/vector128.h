// The 16-byte vector of the SSE2 and AVX members; included only by their
// files, each compiling it with its own instruction-set flags.
#pragma once

#include <emmintrin.h>

#include "filters/interlace/deinterlace/kernels/forms.h"

namespace deint {
namespace {

struct V128 {
  static constexpr int32_t kBytes = 16;
  static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  template <class T>
  static __m128i Avg(__m128i a, __m128i b) {
    if constexpr (sizeof(T) == 1) return _mm_avg_epu8(a, b);
    else return _mm_avg_epu16(a, b);
  }
  template <class T>
  static __m128i Sub(__m128i a, __m128i b) {
    if constexpr (sizeof(T) == 1) return _mm_sub_epi8(a, b);
    else return _mm_sub_epi16(a, b);
  }
  template <class T>
  static __m128i One() {
    if constexpr (sizeof(T) == 1) return _mm_set1_epi8(1);
    else return _mm_set1_epi16(1);
  }
  // The fourth sample of every RGB pixel.
  template <class T>
  static __m128i FourthSample() {
    if constexpr (sizeof(T) == 1) return _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    else return _mm_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
  }
  static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
  static __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
  // mask ? a : b, bit by bit.
  static __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
};

constexpr SimdKernels k128x8 = forms::Simd<V128, uint8_t>();
constexpr SimdKernels k128x16 = forms::Simd<V128, uint16_t>();

}  // namespace
}  // namespace deint
