// Median's members on the 16-byte vector: the SSE2 and the AVX levels.
#pragma once

#include <emmintrin.h>

#include "filters/spatial/median/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace median::forms {
namespace {

using simd::V128;

// 16 pixels a step; the pixels after the last whole step one at a time.
void SplitXrgb128(const uint8_t* frame, int64_t framePitch, uint8_t* r, int64_t planePitch, const XrgbPlanes& p,
                  int32_t width, int32_t rows) {
  // Leaves one byte in each 32-bit lane once the wanted channel has been shifted down to it.
  const __m128i low = _mm_set1_epi32(0xFF);
  EachRow(frame, framePitch, r, p.g, p.b, planePitch, rows, [&](const uint8_t* f, uint8_t* rr, uint8_t* gr, uint8_t* br) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      __m128i a[4];
      for (int i = 0; i < 4; ++i) a[i] = V128::Load(f + 4 * x + 16 * i);
      // The masked lanes hold 0 to 255, so neither saturating pack can alter a value, and both
      // keep the pixels in order. A pixel 0x00405060 gives B 0x60 at shift 0, G 0x50 at shift 8
      // and R 0x40 at shift 16.
      const auto take = [&](int shift) {
        __m128i c[4];
        for (int i = 0; i < 4; ++i) c[i] = _mm_and_si128(_mm_srli_epi32(a[i], shift), low);
        return _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
      };
      V128::Store(br + x, take(0));
      V128::Store(gr + x, take(8));
      V128::Store(rr + x, take(16));
    }
    // Continues from the x the vector loop reached: at width 35 that is 32, and three pixels are
    // left.
    SplitXrgbRow(f, rr, gr, br, x, width);
  });
}

void MergeXrgb128(const uint8_t* r, int64_t planePitch, uint8_t* frame, int64_t framePitch, const XrgbPlanes& p,
                  int32_t width, int32_t rows) {
  const __m128i zero = _mm_setzero_si128();
  // The frame goes first although it is the destination here, as in the split; the casts make the
  // plane rows read-only.
  EachRow(frame, framePitch, r, static_cast<const uint8_t*>(p.g), static_cast<const uint8_t*>(p.b), planePitch, rows,
          [&](uint8_t* f, const uint8_t* rr, const uint8_t* gr, const uint8_t* br) {
            int32_t x = 0;
            for (; x + 16 <= width; x += 16) {
              const __m128i vb = V128::Load(br + x), vg = V128::Load(gr + x), vr = V128::Load(rr + x);
              // Pairs B with G and R with 0, so that joining the 16-bit pairs below yields the
              // bytes B, G, R, 0 of each pixel.
              const __m128i bgLow = _mm_unpacklo_epi8(vb, vg), bgHigh = _mm_unpackhi_epi8(vb, vg);
              const __m128i rxLow = _mm_unpacklo_epi8(vr, zero), rxHigh = _mm_unpackhi_epi8(vr, zero);
              V128::Store(f + 4 * x, _mm_unpacklo_epi16(bgLow, rxLow));
              V128::Store(f + 4 * x + 16, _mm_unpackhi_epi16(bgLow, rxLow));
              V128::Store(f + 4 * x + 32, _mm_unpacklo_epi16(bgHigh, rxHigh));
              V128::Store(f + 4 * x + 48, _mm_unpackhi_epi16(bgHigh, rxHigh));
            }
            MergeXrgbRow(rr, gr, br, f, x, width);
          });
}

// Internal linkage gives each including source file its own copy of this table.
constexpr Kernels kVector128Kernels = {&FilterBand<Bytes<V128>>, &SplitXrgb128, &MergeXrgb128};

}  // namespace
}  // namespace median::forms
