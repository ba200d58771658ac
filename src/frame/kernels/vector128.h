// The 16-byte vector for SIMD kernels of the SSE2 and AVX levels, included only
// by their instruction-set files.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace simd {
namespace {

struct V128 {
  using R = __m128i;
  static constexpr int32_t kBytes = 16;
  static constexpr int32_t kSamples = 8;  // 16-bit lanes
  static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  // By sample size T (8 or 16 bits).
  template <class T>
  static R Avg(R a, R b) {
    if constexpr (sizeof(T) == 1) return _mm_avg_epu8(a, b);
    else return _mm_avg_epu16(a, b);
  }
  template <class T>
  static R Sub(R a, R b) {
    if constexpr (sizeof(T) == 1) return _mm_sub_epi8(a, b);
    else return _mm_sub_epi16(a, b);
  }
  template <class T>
  static R One() {
    if constexpr (sizeof(T) == 1) return _mm_set1_epi8(1);
    else return _mm_set1_epi16(1);
  }
  // The fourth sample of every RGB pixel.
  template <class T>
  static R FourthSample() {
    if constexpr (sizeof(T) == 1) return _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    else return _mm_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
  }

  // 16-bit lanes.
  static R Set(int16_t v) { return _mm_set1_epi16(v); }
  static R Add(R a, R b) { return _mm_add_epi16(a, b); }
  static R AddSat(R a, R b) { return _mm_adds_epi16(a, b); }  // signed, saturating
  static R Sub(R a, R b) { return _mm_sub_epi16(a, b); }
  static R Mul(R a, R b) { return _mm_mullo_epi16(a, b); }
  static R MulHiU(R a, R b) { return _mm_mulhi_epu16(a, b); }
  static R Min(R a, R b) { return _mm_min_epi16(a, b); }
  static R Max(R a, R b) { return _mm_max_epi16(a, b); }
  template <int N>
  static R Shl(R a) { return _mm_slli_epi16(a, N); }
  template <int N>
  static R Shr(R a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static R Sar(R a) { return _mm_srai_epi16(a, N); }

  // 8-bit lanes, unsigned.
  static R Set8(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
  static R MinU8(R a, R b) { return _mm_min_epu8(a, b); }
  static R MaxU8(R a, R b) { return _mm_max_epu8(a, b); }
  static R SubSatU8(R a, R b) { return _mm_subs_epu8(a, b); }  // a - b, or 0 below
  static R EqU8(R a, R b) { return _mm_cmpeq_epi8(a, b); }    // all ones where equal

  // Lane a in the even 16-bit lanes, b in the odd ones.
  static R SetPair(int16_t even, int16_t odd) {
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(odd)) << 16) |
                                               static_cast<uint16_t>(even)));
  }
  // kSamples bytes to and from 16-bit lanes (narrowing saturates to 0..255).
  static R LoadWidened(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void StoreNarrowed(uint8_t* p, R v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
  }
  // 32-bit lanes.
  template <int N>
  static R Shl32(R a) { return _mm_slli_epi32(a, N); }
  template <int N>
  static R Shr32(R a) { return _mm_srli_epi32(a, N); }
  // The bytes of a from byte B on, then the first B bytes of b.
  template <int B>
  static R ShiftIn(R a, R b) { return _mm_or_si128(_mm_srli_si128(a, B), _mm_slli_si128(b, kBytes - B)); }
  // The last B bytes of a first.
  template <int B>
  static R TailFirst(R a) { return _mm_srli_si128(a, kBytes - B); }

  // Bits.
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
  static R Xor(R a, R b) { return _mm_xor_si128(a, b); }
  static R Zero() { return _mm_setzero_si128(); }
  // mask ? a : b, bit by bit.
  static R Select(R mask, R a, R b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
};

}  // namespace
}  // namespace simd
