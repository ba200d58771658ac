// XRGB32 pixels to and from 16-bit lanes of their channels, and tables
// computed in 16-bit lanes from their linear_fit::Term16 forms: the 128-bit
// forms here (SSE2), the 256-bit pixels in pixels16_avx2.h. A level's vector
// of 16-bit lanes V (vector128.h, vector256.h) goes with its pixels P:
//   P::Load(p, bg, rx)     the words B | G << 8 and R | X << 8 of V::kSamples pixels
//   P::Store(p, b, g, r)   pixels B, G, R, 0 from lanes clamped to bytes
// Included only by instruction-set files.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "frame/kernels/linear_fit.h"

namespace simd {
namespace {

// Pixels B, G, R, 0 of 16-bit lanes of B, G and R: the packing clamps them to
// bytes, B with R and G with nothing, then the bytes pair up B with G and R
// with 0, and the pairs pair up.
inline void PixelsOfLanes(__m128i b, __m128i g, __m128i r, __m128i& first, __m128i& second) {
  const __m128i br = _mm_packus_epi16(b, r), g0 = _mm_packus_epi16(g, _mm_setzero_si128());
  const __m128i bg = _mm_unpacklo_epi8(br, g0), r0 = _mm_unpackhi_epi8(br, g0);
  first = _mm_unpacklo_epi16(bg, r0);
  second = _mm_unpackhi_epi16(bg, r0);
}

// The words B | G << 8 and R | X << 8 of pixels in two 32-bit groups,
// each vector's pixels in its halves' order: each word sign-extended, so the
// saturating pack keeps it as it was.
inline void WordsOfPixels(__m128i a, __m128i b, __m128i& bg, __m128i& rx) {
  bg = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
  rx = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

// 128-bit vectors of 16-bit lanes: eight pixels a load or store.
struct Pixels128 {
  static void Load(const uint8_t* p, __m128i& bg, __m128i& rx) {
    WordsOfPixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), bg, rx);
  }
  static void Store(uint8_t* p, __m128i b, __m128i g, __m128i r) {
    __m128i first, second;
    PixelsOfLanes(b, g, r, first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), second);
  }
};

// Entry v of a table less its constant part k, from v and 256 v.
template <class V>
struct Term16Lanes {
  using R = typename V::R;
  R q, f, r;
  explicit Term16Lanes(const linearfit::Term16& t)
      : q(V::Set(t.q)), f(V::Set(static_cast<int16_t>(t.f))), r(V::Set(static_cast<int16_t>(t.r))) {}
  R At(R v, R v256) const { return V::Add(V::Mul(v, q), V::template Shr<8>(V::Add(V::MulHiU(v256, f), r))); }
};

}  // namespace
}  // namespace simd
