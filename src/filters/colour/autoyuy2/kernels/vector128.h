// The 16-byte vector of the SSE2 and AVX kernels; included only by their
// files, each compiling it with its own instruction-set flags. The anonymous
// namespace keeps the two compilations apart at link time.
#pragma once

#include <emmintrin.h>

#include "filters/colour/autoyuy2/kernels/walks.h"

namespace ay2 {
namespace {

struct V128 {
  static constexpr int32_t kBytes = 16;
  static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // 8 bytes into the low half.
  static __m128i LoadHalf(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static __m128i Not(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi32(-1)); }
  template <class T>
  static __m128i Avg(__m128i a, __m128i b) {
    if constexpr (sizeof(T) == 1) return _mm_avg_epu8(a, b);
    else return _mm_avg_epu16(a, b);
  }
  // Bytes of a and b in turn, from the low halves or from the high halves.
  static __m128i InterleaveLow(__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }
  static __m128i InterleaveHigh(__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }
};

using Ops128 = walks::VectorBlend<V128>;

}  // namespace
}  // namespace ay2
