// The RGB32 adjustment in 128-bit vectors, compiled once per level by the
// level's file: two pixels a step, the plain kernel's saturating arithmetic.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "filters/colour/sathue/kernels/kernels.h"

namespace sathue {
namespace {

inline __m128i Pair(const int16_t (&table)[256][4], uint8_t first, uint8_t second) {
  int64_t a, b;
  std::memcpy(&a, table[first], 8);
  std::memcpy(&b, table[second], 8);
  return _mm_set_epi64x(b, a);
}

inline void AdjustRgbRows(uint8_t* dst, int64_t dstPitch, const SatHueTables& t, int32_t width, int32_t height) {
  int64_t lanes;
  std::memcpy(&lanes, t.rgbOffset, 8);
  const __m128i offset = _mm_set1_epi64x(lanes);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + dstPitch * y;
    int32_t x = 0;
    for (; x + 2 <= width; x += 2, p += 8) {
      __m128i s = _mm_adds_epi16(Pair(t.rgb[0], p[2], p[6]), Pair(t.rgb[1], p[1], p[5]));
      s = _mm_adds_epi16(s, Pair(t.rgb[2], p[0], p[4]));
      s = _mm_srai_epi16(_mm_adds_epi16(s, offset), 4);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(s, s));
    }
    if (x < width) {  // the last pixel of an odd row
      const uint8_t b = RgbLane(t, p, 0), g = RgbLane(t, p, 1), r = RgbLane(t, p, 2);
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
    }
  }
}

}  // namespace
}  // namespace sathue
