// The 32-byte vector for SIMD kernels of the AVX2 level, included only
// by their instruction-set files.
#pragma once

#include <immintrin.h>

#include <cstdint>

// The level is chosen by the host's AVX2 flag alone, which says nothing of
// FMA: a fused multiply-add here could both fault and round unlike the plain code.
#ifdef __FMA__
#error "AVX2 kernel files are compiled without FMA"
#endif

namespace simd {
namespace {

struct V256 {
  using R = __m256i;
  static constexpr int32_t kBytes = 32;
  static constexpr int32_t kSamples = 16;  // 16-bit lanes
  static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  // By sample size T (8 or 16 bits).
  template <class T>
  static R Avg(R a, R b) {
    if constexpr (sizeof(T) == 1) return _mm256_avg_epu8(a, b);
    else return _mm256_avg_epu16(a, b);
  }
  template <class T>
  static R Sub(R a, R b) {
    if constexpr (sizeof(T) == 1) return _mm256_sub_epi8(a, b);
    else return _mm256_sub_epi16(a, b);
  }
  template <class T>
  static R One() {
    if constexpr (sizeof(T) == 1) return _mm256_set1_epi8(1);
    else return _mm256_set1_epi16(1);
  }
  // The fourth sample of every RGB pixel.
  template <class T>
  static R FourthSample() {
    if constexpr (sizeof(T) == 1) return _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    else return _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
  }

  // 16-bit lanes.
  static R Set(int16_t v) { return _mm256_set1_epi16(v); }
  static R Add(R a, R b) { return _mm256_add_epi16(a, b); }
  static R AddSat(R a, R b) { return _mm256_adds_epi16(a, b); }  // signed, saturating
  static R Sub(R a, R b) { return _mm256_sub_epi16(a, b); }
  static R Mul(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R MulHiU(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  static R Min(R a, R b) { return _mm256_min_epi16(a, b); }
  static R Max(R a, R b) { return _mm256_max_epi16(a, b); }
  template <int N>
  static R Shl(R a) { return _mm256_slli_epi16(a, N); }
  template <int N>
  static R Shr(R a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static R Sar(R a) { return _mm256_srai_epi16(a, N); }

  // 8-bit lanes, unsigned.
  static R Set8(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  static R MinU8(R a, R b) { return _mm256_min_epu8(a, b); }
  static R MaxU8(R a, R b) { return _mm256_max_epu8(a, b); }
  static R SubSatU8(R a, R b) { return _mm256_subs_epu8(a, b); }  // a - b, or 0 below
  static R EqU8(R a, R b) { return _mm256_cmpeq_epi8(a, b); }    // all ones where equal

  // Lane a in the even 16-bit lanes, b in the odd ones.
  static R SetPair(int16_t even, int16_t odd) {
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(odd)) << 16) |
                                                  static_cast<uint16_t>(even)));
  }
  // kSamples bytes to and from 16-bit lanes (narrowing saturates to 0..255). The
  // byte packing works within each 16-byte half: the halves' bytes are gathered after it.
  static R LoadWidened(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static void StoreNarrowed(uint8_t* p, R v) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  }
  // 32-bit lanes.
  template <int N>
  static R Shl32(R a) { return _mm256_slli_epi32(a, N); }
  template <int N>
  static R Shr32(R a) { return _mm256_srli_epi32(a, N); }
  // The bytes of a from byte B on, then the first B bytes of b (B below 16).
  // The byte shifts work within each 16-byte half, so each half gets its
  // successor beside it.
  template <int B>
  static R ShiftIn(R a, R b) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, B); }
  // The last B bytes of a first (B up to 16).
  template <int B>
  static R TailFirst(R a) { return _mm256_srli_si256(_mm256_permute2x128_si256(a, a, 0x11), 16 - B); }

  // Bits.
  static R And(R a, R b) { return _mm256_and_si256(a, b); }
  static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  static R Xor(R a, R b) { return _mm256_xor_si256(a, b); }
  static R Zero() { return _mm256_setzero_si256(); }
  // mask ? a : b, bit by bit.
  static R Select(R mask, R a, R b) { return _mm256_blendv_epi8(b, a, mask); }
};

}  // namespace
}  // namespace simd
