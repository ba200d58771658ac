#include <immintrin.h>

#include "filters/spatial/median/kernels/forms.h"

namespace median {
namespace {

struct V256 {
  using Vec = __m256i;
  static constexpr int32_t kLanes = 32;
  static Vec Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Vec Min(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
  static Vec Splat(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  template <bool Test>
  static Vec Decide(Vec m, Vec s, Vec t) {
    const Vec d = _mm256_or_si256(_mm256_subs_epu8(m, s), _mm256_subs_epu8(s, m));
    const Vec keep = _mm256_cmpeq_epi8(_mm256_subs_epu8(d, t), _mm256_setzero_si256());  // |m - s| <= t
    if constexpr (Test) return _mm256_or_si256(s, _mm256_andnot_si256(keep, _mm256_set1_epi8(-1)));
    else return _mm256_blendv_epi8(m, s, keep);
  }
};

}  // namespace

// Split and merge are memory-bound: the AVX level's 16-byte forms serve here too.
const Kernels& MedianKernels_u8_avx2() {
  static const Kernels kAvx2 = [] {
    Kernels k = MedianKernels_u8_avx();
    k.band = &forms::FilterBand<V256>;
    return k;
  }();
  return kAvx2;
}

}  // namespace median
