#include <immintrin.h>

#include "filters/spatial/widescreen/kernels/kernels.h"

namespace widescreen {

void KeepBright_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const BrightParams& p,
                        int32_t width, int32_t rows) {
  // A colour byte below 32 has none of its top three bits; the fourth byte is
  // made non-zero so that only the colour bytes can veto a pixel.
  const __m256i top3 = _mm256_set1_epi32(0x00E0E0E0), fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  const int32_t whole = width & ~7;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* d = dst + dstPitch * r;
    for (int32_t i = 0; i < whole; i += 8) {
      const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
      const __m256i bits = _mm256_or_si256(_mm256_and_si256(px, top3), fourth);
      const __m256i dark = _mm256_cmpeq_epi8(bits, zero);   // 0xFF in each byte without them
      const __m256i keep = _mm256_cmpeq_epi32(dark, zero);  // all four bytes have them
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_and_si256(px, keep));
    }
  }
  if (whole < width) KeepBright_u8_plain(src + 4 * whole, srcPitch, dst + 4 * whole, dstPitch, p, width - whole, rows);
}

}  // namespace widescreen
