// The RGB32 adjustment in vectors, compiled once per level by the level's
// file, in the plain kernel's saturating arithmetic: two pixels a step from
// the tables, or (AVX2) a vector's worth from the tables' forms.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "filters/colour/sathue/kernels/kernels.h"
#include "frame/kernels/pixels16.h"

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

inline bool SameForm(const linearfit::Term16& a, const linearfit::Term16& b) {
  return a.q == b.q && a.f == b.f && a.r == b.r && a.k == b.k;
}

// V::kSamples pixels a step in V's 16-bit lanes, each table computed from
// its form and the entries added with saturation as plain adds them; the
// pixels read and written by P (frame/kernels/pixels16.h). A channel's table
// is the same in the two lanes other than its own (colour: saturation adds to
// its own alone), or, AllShared, in all three (black and white), so only two
// or one of the three are computed.
template <class V, class P, bool AllShared>
void FormRows(uint8_t* dst, int64_t dstPitch, const SatHueTables& t, int32_t whole, int32_t height) {
  using R = typename V::R;
  using Term = simd::Term16Lanes<V>;
  const Term terms[3][3] = {{Term(t.rgbForm[0][0]), Term(t.rgbForm[0][1]), Term(t.rgbForm[0][2])},
                            {Term(t.rgbForm[1][0]), Term(t.rgbForm[1][1]), Term(t.rgbForm[1][2])},
                            {Term(t.rgbForm[2][0]), Term(t.rgbForm[2][1]), Term(t.rgbForm[2][2])}};
  const R offset[3] = {V::Set(t.rgbOffset[0]), V::Set(t.rgbOffset[1]), V::Set(t.rgbOffset[2])};
  const R byte = V::Set(0xFF), high = V::Set(static_cast<int16_t>(0xFF00));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + dstPitch * y;
    for (int32_t x = 0; x < whole; x += V::kSamples) {
      R bg, rx;
      P::Load(p + 4 * x, bg, rx);
      // Inputs R, G, B; a channel's own lane is 2 - its index.
      const R v[3] = {V::And(rx, byte), V::template Shr<8>(bg), V::And(bg, byte)};
      const R v256[3] = {V::template Shl<8>(rx), V::And(bg, high), V::template Shl<8>(bg)};
      R e[3][3];
      for (int c = 0; c < 3; ++c) {
        const int own = 2 - c, other = own == 0 ? 1 : 0;
        const R cross = terms[c][other].At(v[c], v256[c]);
        for (int o = 0; o < 3; ++o) e[c][o] = cross;
        if constexpr (!AllShared) e[c][own] = terms[c][own].At(v[c], v256[c]);
      }
      R out[3];
      for (int o = 0; o < 3; ++o)
        out[o] = V::template Sar<4>(V::AddSat(V::AddSat(V::AddSat(e[0][o], e[1][o]), e[2][o]), offset[o]));
      P::Store(p + 4 * x, out[0], out[1], out[2]);
    }
  }
}

// Tables without forms or shared lanes, and a row's last pixels, go the
// two-pixel way. Only
// the 256-bit vectors gain by the forms: eight pixels of 128 bits cost more
// than four pairs of lookups.
template <class V, class P>
void AdjustRgbRows16(uint8_t* dst, int64_t dstPitch, const SatHueTables& t, int32_t width, int32_t height) {
  const auto& f = t.rgbForm;
  bool cross = true, all = true;
  for (int c = 0; c < 3; ++c) {
    const int own = 2 - c, other = own == 0 ? 1 : 0;
    for (int o = 0; o < 3; ++o) {
      if (o != own) cross = cross && SameForm(f[c][o], f[c][other]);
      all = all && SameForm(f[c][o], f[c][0]);
    }
  }
  const int32_t whole = t.rgbExact && cross ? width / V::kSamples * V::kSamples : 0;
  if (whole > 0) {
    if (all) FormRows<V, P, true>(dst, dstPitch, t, whole, height);
    else FormRows<V, P, false>(dst, dstPitch, t, whole, height);
  }
  if (whole < width) AdjustRgbRows(dst + 4 * whole, dstPitch, t, width - whole, height);
}

}  // namespace
}  // namespace sathue
