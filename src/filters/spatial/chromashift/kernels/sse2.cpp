#include <emmintrin.h>

#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/kernels.h"

namespace cshift {
namespace {

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

struct V128 {
  using R = __m128i;
  static constexpr int32_t kBytes = 16;
  static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
};

// The even and the odd bytes of 32 bytes, each as 16.
void Deinterleave(__m128i a, __m128i b, __m128i& even, __m128i& odd) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
  odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

}  // namespace

void SplitPacked_u8_sse2(const uint8_t* src, int64_t srcPitch, int32_t pairs, int32_t rows, int32_t lumaOffset,
                         uint8_t* y, int64_t yPitch, uint8_t* cb, uint8_t* cr, int64_t chromaPitch) {
  const int32_t whole = pairs & ~7;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* yr = y + yPitch * r;
    uint8_t* br = cb + chromaPitch * r;
    uint8_t* rr = cr + chromaPitch * r;
    for (int32_t p = 0; p < whole; p += 8) {
      __m128i even, odd;
      Deinterleave(Load(s + 4 * p), Load(s + 4 * p + 16), even, odd);
      const __m128i luma = lumaOffset ? odd : even, chroma = lumaOffset ? even : odd;  // chroma: Cb Cr Cb Cr ...
      Store(yr + 2 * p, luma);
      __m128i cbs, crs;
      Deinterleave(chroma, _mm_setzero_si128(), cbs, crs);
      Store8(br + p, cbs);
      Store8(rr + p, crs);
    }
  }
  if (whole < pairs)
    SplitPacked_u8_plain(src + 4 * whole, srcPitch, pairs - whole, rows, lumaOffset, y + 2 * whole, yPitch, cb + whole,
                         cr + whole, chromaPitch);
}

void MergePacked_u8_sse2(const uint8_t* y, int64_t yPitch, const uint8_t* cb, const uint8_t* cr, int64_t chromaPitch,
                         uint8_t* dst, int64_t dstPitch, int32_t pairs, int32_t rows, int32_t lumaOffset) {
  const int32_t whole = pairs & ~7;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const uint8_t* yr = y + yPitch * r;
    const uint8_t* br = cb + chromaPitch * r;
    const uint8_t* rr = cr + chromaPitch * r;
    for (int32_t p = 0; p < whole; p += 8) {
      const __m128i luma = Load(yr + 2 * p);
      const __m128i chroma = _mm_unpacklo_epi8(Load8(br + p), Load8(rr + p));
      if (lumaOffset) {
        Store(d + 4 * p, _mm_unpacklo_epi8(chroma, luma));
        Store(d + 4 * p + 16, _mm_unpackhi_epi8(chroma, luma));
      } else {
        Store(d + 4 * p, _mm_unpacklo_epi8(luma, chroma));
        Store(d + 4 * p + 16, _mm_unpackhi_epi8(luma, chroma));
      }
    }
  }
  if (whole < pairs)
    MergePacked_u8_plain(y + 2 * whole, yPitch, cb + whole, cr + whole, chromaPitch, dst + 4 * whole, dstPitch,
                         pairs - whole, rows, lumaOffset);
}

void MovePackedAcross_u8_sse2(uint8_t* frame, int64_t pitch, int32_t width, int32_t rows, int32_t lumaOffset,
                              int32_t lumaX, int32_t cbX, int32_t crX, uint8_t lumaFill, uint8_t* line) {
  PackedAcross<V128>::Run(frame, pitch, width, rows, lumaOffset, lumaX, cbX, crX, lumaFill, line);
}

}  // namespace cshift
