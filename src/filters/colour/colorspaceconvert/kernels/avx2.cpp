// The members on 32-byte vectors: twice the lanes of the SSE2 ones, the same
// arithmetic lane by lane.
#include <immintrin.h>

#include "filters/colour/colorspaceconvert/kernels/forms.h"

namespace csc {
namespace {

struct V256 {
  using T = __m256i;
  static constexpr int32_t kLanes = 16;
  static T Set1(int16_t v) { return _mm256_set1_epi16(v); }
  static T SetPair(int16_t even, int16_t odd) {
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(odd)) << 16) |
                                                  static_cast<uint16_t>(even)));
  }
  static T Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T LoadWide(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // The byte packing works within each 16-byte half: the two halves' bytes are gathered after it.
  static void StoreNarrow(uint8_t* p, T v) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  }
  static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulHiU(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
  static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
  // The bytes of a from byte B on, then the first B bytes of b. The byte
  // shifts work within each 16-byte half, so each half gets its successor beside it.
  template <int B>
  static T ShiftIn(T a, T b) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, B); }
  // The last B bytes of a first.
  template <int B>
  static T TailFirst(T a) { return _mm256_srli_si256(_mm256_permute2x128_si256(a, a, 0x11), 16 - B); }
  template <int N>
  static T Srli(T a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static T Srai(T a) { return _mm256_srai_epi16(a, N); }
  template <int N>
  static T Slli(T a) { return _mm256_slli_epi16(a, N); }
  template <int N>
  static T Srli32(T a) { return _mm256_srli_epi32(a, N); }
  template <int N>
  static T Slli32(T a) { return _mm256_slli_epi32(a, N); }
};

}  // namespace
}  // namespace csc

const csc::RowKernels& csc::Kernels_avx2(uint8_t shape) { return csc::forms::kKernels<csc::V256>[shape & 3]; }
