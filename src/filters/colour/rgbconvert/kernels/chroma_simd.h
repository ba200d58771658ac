// The vector forms of the chroma steps: the vertical ones over a V of the
// frame/kernels wrappers, the horizontal ones over 16 bytes. Included only by
// the instruction-set files.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "filters/colour/rgbconvert/kernels/chroma_rows.h"
#include "filters/colour/rgbconvert/kernels/kernels.h"

namespace rgbconv {

namespace chroma {
namespace {

template <class S, class V>
struct Vector {
  static constexpr bool kSimd = true;
  static constexpr int32_t kLanes = V::kBytes / static_cast<int32_t>(sizeof(S));
  static constexpr int32_t kBlock = 16 / static_cast<int32_t>(sizeof(S));

  static const uint8_t* B(const S* p) { return reinterpret_cast<const uint8_t*>(p); }
  static uint8_t* B(S* p) { return reinterpret_cast<uint8_t*>(p); }

  // out[2i] = c[i], out[2i + 1] = (c[i] + c[i + 1] + 1) >> 1 for kBlock samples.
  static void Up422(const S* in, S* out) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
    __m128i lo, hi;
    if constexpr (sizeof(S) == 1) {
      const __m128i a = _mm_avg_epu8(c, n);
      lo = _mm_unpacklo_epi8(c, a);
      hi = _mm_unpackhi_epi8(c, a);
    } else {
      const __m128i a = _mm_avg_epu16(c, n);
      lo = _mm_unpacklo_epi16(c, a);
      hi = _mm_unpackhi_epi16(c, a);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + 1, hi);
  }

  // kBlock outputs of (c[2i] + c[2i + 1] + 1) >> 1 from 2 kBlock inputs.
  static void Down444(const S* in, S* out) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + 1);
    __m128i r;
    if constexpr (sizeof(S) == 1) {
      const __m128i even = _mm_set1_epi16(0x00FF);
      const __m128i s0 = _mm_avg_epu16(_mm_and_si128(v0, even), _mm_srli_epi16(v0, 8));
      const __m128i s1 = _mm_avg_epu16(_mm_and_si128(v1, even), _mm_srli_epi16(v1, 8));
      r = _mm_packus_epi16(s0, s1);
    } else {
      // Means in 32-bit lanes, packed through the signed range.
      const __m128i even = _mm_set1_epi32(0xFFFF);
      const __m128i bias = _mm_set1_epi32(32768);
      const __m128i s0 = _mm_sub_epi32(_mm_avg_epu16(_mm_and_si128(v0, even), _mm_srli_epi32(v0, 16)), bias);
      const __m128i s1 = _mm_sub_epi32(_mm_avg_epu16(_mm_and_si128(v1, even), _mm_srli_epi32(v1, 16)), bias);
      r = _mm_xor_si128(_mm_packs_epi32(s0, s1), _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  }

  // (3c + n + 2) >> 2 as the rounded mean of c and the floored mean of c and n.
  static void Up420(const S* c, const S* n, S* out) {
    const typename V::R ones = V::Set(-1);
    const typename V::R vc = V::Load(B(c)), vn = V::Load(B(n));
    const typename V::R floorMean = V::Xor(V::template Avg<S>(V::Xor(vc, ones), V::Xor(vn, ones)), ones);
    V::Store(B(out), V::template Avg<S>(floorMean, vc));
  }

  static void Average(const S* a, const S* b, S* out) {
    V::Store(B(out), V::template Avg<S>(V::Load(B(a)), V::Load(B(b))));
  }
};

template <class S, class V>
constexpr ChromaKernels kSimd = {Up422To444Rows<S, Vector<S, V>>, Down444To422Rows<S, Vector<S, V>>,
                                 Up420To422Rows<S, Vector<S, V>>, Down422To420Rows<S, Vector<S, V>>};

}  // namespace
}  // namespace chroma

}  // namespace rgbconv
