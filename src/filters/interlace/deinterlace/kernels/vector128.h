// The 16-byte vector of the SSE2 and AVX members; included only by their
// files, each compiling it with its own instruction-set flags. The anonymous
// namespace keeps the two compilations apart at link time.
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
};

constexpr SimdKernels k128x8 = forms::Simd<forms::VectorOps<V128, uint8_t>>();
constexpr SimdKernels k128x16 = forms::Simd<forms::VectorOps<V128, uint16_t>>();

}  // namespace
}  // namespace deint
