// Planar rows in 32-byte vectors; packed rows have no AVX2 kernels and run the AVX ones.
#include <immintrin.h>

#include "filters/colour/autoyuy2/kernels/walks.h"

namespace ay2 {
namespace {

struct V256 {
  static constexpr int32_t kBytes = 32;
  static __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static __m256i Not(__m256i v) { return _mm256_xor_si256(v, _mm256_set1_epi32(-1)); }
  template <class T>
  static __m256i Avg(__m256i a, __m256i b) {
    if constexpr (sizeof(T) == 1) return _mm256_avg_epu8(a, b);
    else return _mm256_avg_epu16(a, b);
  }
};

}  // namespace

BandKernel Kernel_avx2(Output output, Mode mode, bool deep) {
  return walks::LevelKernel<walks::VectorBlend<V256>, false>(output, mode, deep);
}

}  // namespace ay2
