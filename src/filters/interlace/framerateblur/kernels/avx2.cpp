#include <immintrin.h>

#include "filters/interlace/framerateblur/kernels/kernels.h"

void AverageUp_u8_avx2(const uint8_t* a, int64_t pitchA, uint8_t* dst, int64_t dstPitch, const BlendParams& params,
                       int32_t rowBytes, int32_t rows) {
  const uint8_t* b = params.next;
  const int64_t pitchB = params.nextPitch;
  const int32_t blocks = rowBytes & ~31;
  for (int32_t y = 0; y < rows; ++y) {
    int32_t x = 0;
    for (; x < blocks; x += 32) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
      const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_avg_epu8(p, q));
    }
    if (x + 16 <= rowBytes) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_avg_epu8(p, q));
      x += 16;
    }
    for (; x < rowBytes; ++x) dst[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    a += pitchA;
    b += pitchB;
    dst += dstPitch;
  }
}
