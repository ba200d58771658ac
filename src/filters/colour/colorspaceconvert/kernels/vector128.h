// The 16-byte vector of the SSE2 and AVX members; included only by their
// files, each compiling it with its own instruction-set flags.
#pragma once

#include <emmintrin.h>

#include "filters/colour/colorspaceconvert/kernels/forms.h"

namespace csc {
namespace {

struct V128 {
  using T = __m128i;
  static constexpr int32_t kLanes = 8;
  static T Set1(int16_t v) { return _mm_set1_epi16(v); }
  static T SetPair(int16_t even, int16_t odd) {
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(odd)) << 16) |
                                               static_cast<uint16_t>(even)));
  }
  // 16 bytes as they are.
  static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // 8 bytes to and from 16-bit lanes.
  static T LoadWide(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void StoreNarrow(uint8_t* p, T v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }
  static T Add(T a, T b) { return _mm_add_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulHiU(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T Max(T a, T b) { return _mm_max_epi16(a, b); }
  static T Min(T a, T b) { return _mm_min_epi16(a, b); }
  // The bytes of a from byte B on, then the first B bytes of b.
  template <int B>
  static T ShiftIn(T a, T b) { return _mm_or_si128(_mm_srli_si128(a, B), _mm_slli_si128(b, 16 - B)); }
  // The last B bytes of a first.
  template <int B>
  static T TailFirst(T a) { return _mm_srli_si128(a, 16 - B); }
  template <int N>
  static T Srli(T a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static T Srai(T a) { return _mm_srai_epi16(a, N); }
  template <int N>
  static T Slli(T a) { return _mm_slli_epi16(a, N); }
  template <int N>
  static T Srli32(T a) { return _mm_srli_epi32(a, N); }
  template <int N>
  static T Slli32(T a) { return _mm_slli_epi32(a, N); }
};


}  // namespace
}  // namespace csc
