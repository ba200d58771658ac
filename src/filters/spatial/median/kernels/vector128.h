// Median's members on the 16-byte vector: the SSE2 and the AVX levels.
#pragma once

#include <emmintrin.h>

#include "filters/spatial/median/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace median::forms {
namespace {

inline __m128i LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 16 pixels a step; the pixels after the last whole step one at a time.
void SplitXrgb128(const uint8_t* frame, int64_t pitch, const PlaneSet& p, int32_t width, int32_t rows) {
  const __m128i low = _mm_set1_epi32(0xFF);
  EachRow(frame, pitch, p, rows, [&](const uint8_t* f, uint8_t* r, uint8_t* g, uint8_t* b) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      __m128i a[4];
      for (int i = 0; i < 4; ++i) a[i] = LoadU(f + 4 * x + 16 * i);
      const auto take = [&](int shift) {
        __m128i c[4];
        for (int i = 0; i < 4; ++i) c[i] = _mm_and_si128(_mm_srli_epi32(a[i], shift), low);
        return _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
      };
      StoreU(b + x, take(0));
      StoreU(g + x, take(8));
      StoreU(r + x, take(16));
    }
    SplitXrgbRow(f, r, g, b, x, width);
  });
}

void MergeXrgb128(const PlaneSet& p, uint8_t* frame, int64_t pitch, int32_t width, int32_t rows) {
  const __m128i zero = _mm_setzero_si128();
  EachRow(frame, pitch, p, rows, [&](uint8_t* f, const uint8_t* r, const uint8_t* g, const uint8_t* b) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m128i vb = LoadU(b + x), vg = LoadU(g + x), vr = LoadU(r + x);
      const __m128i bgLow = _mm_unpacklo_epi8(vb, vg), bgHigh = _mm_unpackhi_epi8(vb, vg);
      const __m128i rxLow = _mm_unpacklo_epi8(vr, zero), rxHigh = _mm_unpackhi_epi8(vr, zero);
      StoreU(f + 4 * x, _mm_unpacklo_epi16(bgLow, rxLow));
      StoreU(f + 4 * x + 16, _mm_unpackhi_epi16(bgLow, rxLow));
      StoreU(f + 4 * x + 32, _mm_unpacklo_epi16(bgHigh, rxHigh));
      StoreU(f + 4 * x + 48, _mm_unpackhi_epi16(bgHigh, rxHigh));
    }
    MergeXrgbRow(r, g, b, f, x, width);
  });
}

// 32 pixels (16 pairs) a step.
template <int LumaByte>
void Split422_128(const uint8_t* frame, int64_t pitch, const PlaneSet& p, int32_t width, int32_t rows) {
  const __m128i low = _mm_set1_epi16(0xFF);
  const auto lumaOf = [&](__m128i v) { return LumaByte == 0 ? _mm_and_si128(v, low) : _mm_srli_epi16(v, 8); };
  const auto chromaOf = [&](__m128i v) { return LumaByte == 0 ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, low); };
  EachRow(frame, pitch, p, rows, [&](const uint8_t* f, uint8_t* py, uint8_t* pu, uint8_t* pv) {
    int32_t i = 0;  // pairs
    for (; 2 * (i + 16) <= width; i += 16) {
      __m128i a[4];
      for (int k = 0; k < 4; ++k) a[k] = LoadU(f + 4 * i + 16 * k);
      StoreU(py + 2 * i, _mm_packus_epi16(lumaOf(a[0]), lumaOf(a[1])));
      StoreU(py + 2 * i + 16, _mm_packus_epi16(lumaOf(a[2]), lumaOf(a[3])));
      const __m128i c0 = _mm_packus_epi16(chromaOf(a[0]), chromaOf(a[1]));  // U V U V ...
      const __m128i c1 = _mm_packus_epi16(chromaOf(a[2]), chromaOf(a[3]));
      StoreU(pu + i, _mm_packus_epi16(_mm_and_si128(c0, low), _mm_and_si128(c1, low)));
      StoreU(pv + i, _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8)));
    }
    Split422Row(f, py, pu, pv, i, width, LumaByte);
  });
}

template <int LumaByte>
void Merge422_128(const PlaneSet& p, uint8_t* frame, int64_t pitch, int32_t width, int32_t rows) {
  const auto weave = [](__m128i luma, __m128i chroma, bool high) {
    if (LumaByte == 0) return high ? _mm_unpackhi_epi8(luma, chroma) : _mm_unpacklo_epi8(luma, chroma);
    return high ? _mm_unpackhi_epi8(chroma, luma) : _mm_unpacklo_epi8(chroma, luma);
  };
  EachRow(frame, pitch, p, rows, [&](uint8_t* f, const uint8_t* py, const uint8_t* pu, const uint8_t* pv) {
    int32_t i = 0;
    for (; 2 * (i + 16) <= width; i += 16) {
      const __m128i u = LoadU(pu + i), v = LoadU(pv + i);
      const __m128i uvLow = _mm_unpacklo_epi8(u, v), uvHigh = _mm_unpackhi_epi8(u, v);
      const __m128i y0 = LoadU(py + 2 * i), y1 = LoadU(py + 2 * i + 16);
      StoreU(f + 4 * i, weave(y0, uvLow, false));
      StoreU(f + 4 * i + 16, weave(y0, uvLow, true));
      StoreU(f + 4 * i + 32, weave(y1, uvHigh, false));
      StoreU(f + 4 * i + 48, weave(y1, uvHigh, true));
    }
    Merge422Row(py, pu, pv, f, i, width, LumaByte);
  });
}

constexpr Kernels kVector128Kernels = {&FilterBand<Bytes<simd::V128>>,
                                       {&SplitXrgb128, &Split422_128<0>, &Split422_128<1>},
                                       {&MergeXrgb128, &Merge422_128<0>, &Merge422_128<1>}};

}  // namespace
}  // namespace median::forms
