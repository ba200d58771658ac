#include <immintrin.h>

#include "filters/interlace/deinterlace/kernels/forms.h"

namespace deint {
namespace {

struct V {
  static constexpr int32_t kBytes = 32;
  static __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  template <class T>
  static __m256i Avg(__m256i a, __m256i b) {
    if constexpr (sizeof(T) == 1) return _mm256_avg_epu8(a, b);
    else return _mm256_avg_epu16(a, b);
  }
};

constexpr SimdKernels k8 = forms::Simd<forms::VectorOps<V, uint8_t>>();
constexpr SimdKernels k16 = forms::Simd<forms::VectorOps<V, uint16_t>>();

}  // namespace

const SimdKernels& Kernels_avx2(bool sixteenBit) { return sixteenBit ? k16 : k8; }

}  // namespace deint
