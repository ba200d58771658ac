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
  template <class T>
  static __m256i Sub(__m256i a, __m256i b) {
    if constexpr (sizeof(T) == 1) return _mm256_sub_epi8(a, b);
    else return _mm256_sub_epi16(a, b);
  }
  template <class T>
  static __m256i One() {
    if constexpr (sizeof(T) == 1) return _mm256_set1_epi8(1);
    else return _mm256_set1_epi16(1);
  }
  // The fourth sample of every RGB pixel.
  template <class T>
  static __m256i FourthSample() {
    if constexpr (sizeof(T) == 1) return _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    else return _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull));
  }
  static __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  static __m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
  // mask ? a : b, bit by bit.
  static __m256i Select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }
};

constexpr SimdKernels k8 = forms::Simd<V, uint8_t>();
constexpr SimdKernels k16 = forms::Simd<V, uint16_t>();

}  // namespace

const SimdKernels& Deinterlace_u8_avx2() { return k8; }
const SimdKernels& Deinterlace_u16_avx2() { return k16; }

}  // namespace deint
