#include <emmintrin.h>

#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/kernels/vector128.h"

namespace cshift {
namespace {

using simd::V128;

__m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// The even and the odd bytes of 32 bytes, each as 16.
void Deinterleave(__m128i a, __m128i b, __m128i& even, __m128i& odd) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
  odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

}  // namespace

void SplitPacked_u8_sse2(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t yPitch, const PackedPlanes& p,
                         int32_t pairs, int32_t rows) {
  const int32_t whole = pairs & ~7;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* yr = y + yPitch * r;
    uint8_t* br = p.cb + p.chromaPitch * r;
    uint8_t* rr = p.cr + p.chromaPitch * r;
    for (int32_t i = 0; i < whole; i += 8) {
      __m128i even, odd;
      Deinterleave(V128::Load(s + 4 * i), V128::Load(s + 4 * i + 16), even, odd);
      const __m128i luma = p.lumaOffset ? odd : even, chroma = p.lumaOffset ? even : odd;  // chroma: Cb Cr Cb Cr ...
      V128::Store(yr + 2 * i, luma);
      __m128i cbs, crs;
      Deinterleave(chroma, _mm_setzero_si128(), cbs, crs);
      Store8(br + i, cbs);
      Store8(rr + i, crs);
    }
  }
  if (whole < pairs) {
    const PackedPlanes rest{p.cb + whole, p.cr + whole, p.chromaPitch, p.lumaOffset};
    SplitPacked_u8_plain(src + 4 * whole, srcPitch, y + 2 * whole, yPitch, rest, pairs - whole, rows);
  }
}

void MergePacked_u8_sse2(const uint8_t* y, int64_t yPitch, uint8_t* dst, int64_t dstPitch, const PackedPlanes& p,
                         int32_t pairs, int32_t rows) {
  const int32_t whole = pairs & ~7;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const uint8_t* yr = y + yPitch * r;
    const uint8_t* br = p.cb + p.chromaPitch * r;
    const uint8_t* rr = p.cr + p.chromaPitch * r;
    for (int32_t i = 0; i < whole; i += 8) {
      const __m128i luma = V128::Load(yr + 2 * i);
      const __m128i chroma = _mm_unpacklo_epi8(Load8(br + i), Load8(rr + i));
      if (p.lumaOffset) {
        V128::Store(d + 4 * i, _mm_unpacklo_epi8(chroma, luma));
        V128::Store(d + 4 * i + 16, _mm_unpackhi_epi8(chroma, luma));
      } else {
        V128::Store(d + 4 * i, _mm_unpacklo_epi8(luma, chroma));
        V128::Store(d + 4 * i + 16, _mm_unpackhi_epi8(luma, chroma));
      }
    }
  }
  if (whole < pairs) {
    const PackedPlanes rest{p.cb + whole, p.cr + whole, p.chromaPitch, p.lumaOffset};
    MergePacked_u8_plain(y + 2 * whole, yPitch, dst + 4 * whole, dstPitch, rest, pairs - whole, rows);
  }
}

void MovePackedAcross_u8_sse2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const AcrossParams& p, int32_t width, int32_t rows) {
  PackedAcross<V128>::Run(src, srcPitch, dst, dstPitch, p, width, rows);
}

}  // namespace cshift
