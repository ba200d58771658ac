// Vectors of 32-bit lanes for kernels that compute in whole ints: four lanes
// (SSE2, with SSE4.1's instructions where the including file is built for
// them) and eight (AVX2). Included only by instruction-set files; internal
// linkage keeps each file's copy its own.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace simd {
namespace {

struct Lanes32x4 {
  using R = __m128i;
  static constexpr int32_t kLanes = 4;
  // Four XRGB pixels, one a lane.
  static R LoadPixels(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StorePixels(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static R LoadBytes(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
  }
  // Lanes of 0..255 to four bytes.
  static void StoreBytes(uint8_t* p, R v) {
    const __m128i words = _mm_packs_epi32(v, v);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &four, 4);
  }
  static R Set(int32_t v) { return _mm_set1_epi32(v); }
  static R Add(R a, R b) { return _mm_add_epi32(a, b); }
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
#ifdef __SSE4_1__
  static R Mul(R a, R b) { return _mm_mullo_epi32(a, b); }
  static R Min(R a, R b) { return _mm_min_epi32(a, b); }
  static R Max(R a, R b) { return _mm_max_epi32(a, b); }
#else
  // The low 32 bits of each product, which do not depend on the sign.
  static R Mul(R a, R b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
  static R Min(R a, R b) {
    const __m128i aAbove = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aAbove, b), _mm_andnot_si128(aAbove, a));
  }
  static R Max(R a, R b) {
    const __m128i aAbove = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aAbove, a), _mm_andnot_si128(aAbove, b));
  }
#endif
  template <int N>
  static R Shl(R a) { return _mm_slli_epi32(a, N); }
  template <int N>
  static R Shr(R a) { return _mm_srli_epi32(a, N); }
  template <int N>
  static R Sar(R a) { return _mm_srai_epi32(a, N); }
};

#ifdef __AVX2__
struct Lanes32x8 {
  using R = __m256i;
  static constexpr int32_t kLanes = 8;
  static R LoadPixels(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void StorePixels(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static R LoadBytes(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  // Lanes of 0..255 to eight bytes: each 128-bit half packs its four into its
  // first four bytes, and the two halves' first words are brought together.
  static void StoreBytes(uint8_t* p, R v) {
    const __m256i words = _mm256_packus_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i joined = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
  }
  static R Set(int32_t v) { return _mm256_set1_epi32(v); }
  static R Add(R a, R b) { return _mm256_add_epi32(a, b); }
  static R Mul(R a, R b) { return _mm256_mullo_epi32(a, b); }
  static R And(R a, R b) { return _mm256_and_si256(a, b); }
  static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  static R Min(R a, R b) { return _mm256_min_epi32(a, b); }
  static R Max(R a, R b) { return _mm256_max_epi32(a, b); }
  template <int N>
  static R Shl(R a) { return _mm256_slli_epi32(a, N); }
  template <int N>
  static R Shr(R a) { return _mm256_srli_epi32(a, N); }
  template <int N>
  static R Sar(R a) { return _mm256_srai_epi32(a, N); }
};
#endif

}  // namespace
}  // namespace simd
