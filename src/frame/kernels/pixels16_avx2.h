// The 256-bit pixels of pixels16.h. Included only by AVX2 files.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace simd {
namespace {

// 256-bit vectors of 16-bit lanes: the 128-bit way within each half, the
// halves' pixels put back in their order.
struct Pixels256 {
  static void Load(const uint8_t* p, __m256i& bg, __m256i& rx) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                                             _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
    bg = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
    rx = _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16)),
                                  _MM_SHUFFLE(3, 1, 2, 0));
  }
  static void Store(uint8_t* p, __m256i b, __m256i g, __m256i r) {
    const __m256i br = _mm256_packus_epi16(b, r), g0 = _mm256_packus_epi16(g, _mm256_setzero_si256());
    const __m256i bg = _mm256_unpacklo_epi8(br, g0), r0 = _mm256_unpackhi_epi8(br, g0);
    const __m256i lo = _mm256_unpacklo_epi16(bg, r0), hi = _mm256_unpackhi_epi16(bg, r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
};

}  // namespace
}  // namespace simd
