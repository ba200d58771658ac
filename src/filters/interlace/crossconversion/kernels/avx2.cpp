#include <immintrin.h>

#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "filters/interlace/crossconversion/kernels/packed_forms.h"

namespace {

// Sixteen 16-bit lanes for the packed kernel.
struct V256 {
  using R = __m256i;
  static constexpr int32_t kSamples = 16;
  static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static R Set(int16_t v) { return _mm256_set1_epi16(v); }
  static R Add(R a, R b) { return _mm256_add_epi16(a, b); }
  static R Sub(R a, R b) { return _mm256_sub_epi16(a, b); }
  static R Mul(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R MulHiU(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  static R And(R a, R b) { return _mm256_and_si256(a, b); }
  static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  static R Min(R a, R b) { return _mm256_min_epi16(a, b); }
  static R Max(R a, R b) { return _mm256_max_epi16(a, b); }
  template <int N>
  static R Shl(R a) { return _mm256_slli_epi16(a, N); }
  template <int N>
  static R Shr(R a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static R Sar(R a) { return _mm256_srai_epi16(a, N); }
};

}  // namespace

void CorrectPacked_u8_avx2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                           int32_t count, int32_t groups) {
  ccc::PackedGroup<V256>::Run(src, sp, dst, dp, args, count, groups);
}
