#include <smmintrin.h>

#include <cstring>

#include "filters/spatial/chromashift/kernels/forms.h"

namespace {

// Four pixels in 32-bit lanes.
struct Lanes32x4 {
  using R = __m128i;
  static constexpr int32_t kLanes = 4;
  static R LoadPixels(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StorePixels(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static R LoadBytes(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
  }
  // Lanes of 0..255 to four bytes.
  static void StoreBytes(uint8_t* p, R v) {
    const __m128i words = _mm_packus_epi32(v, v);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &four, 4);
  }
  static R Set(int32_t v) { return _mm_set1_epi32(v); }
  static R Add(R a, R b) { return _mm_add_epi32(a, b); }
  static R Mul(R a, R b) { return _mm_mullo_epi32(a, b); }
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
  static R Min(R a, R b) { return _mm_min_epi32(a, b); }
  static R Max(R a, R b) { return _mm_max_epi32(a, b); }
  template <int N>
  static R Shl(R a) { return _mm_slli_epi32(a, N); }
  template <int N>
  static R Shr(R a) { return _mm_srli_epi32(a, N); }
  template <int N>
  static R Sar(R a) { return _mm_srai_epi32(a, N); }
};

}  // namespace

namespace cshift {

void UnpackXrgb_u8_sse41(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                        int32_t width, int32_t rows) {
  XrgbForms<Lanes32x4>::Unpack(src, srcPitch, y, planePitch, p, width, rows);
}

void PackXrgb_u8_sse41(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                      int32_t width, int32_t rows) {
  XrgbForms<Lanes32x4>::Pack(y, planePitch, dst, dstPitch, p, width, rows);
}

}  // namespace cshift
