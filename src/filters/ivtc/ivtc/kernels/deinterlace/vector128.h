// The 16-byte members of the SSE2 and AVX levels; included only by their files,
// each compiling it with its own instruction-set flags (AVX: the same
// operations in VEX encoding). Sixteen bytes a step, the rest of a row by the
// same rounding.
#pragma once

#include <emmintrin.h>

#include "filters/ivtc/ivtc/kernels/deinterlace/forms.h"
#include "frame/kernels/vector128.h"

namespace ivtc {
namespace {

using simd::V128;

struct VectorRows {
  using Tail = deint::ByteRules<true, true, true>;
  static void Pair(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) V128::Store(out + x, _mm_avg_epu8(V128::Load(a + x), V128::Load(b + x)));
    Tail::Pair(a, b, out, x, n);
  }
  static void Ends(const uint8_t* a, const uint8_t* b, const uint8_t*, uint8_t* out, int32_t n) { Pair(a, b, out, n); }
  static void Middle(const uint8_t* u, const uint8_t* c, const uint8_t* d, uint8_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const __m128i outer = _mm_avg_epu8(V128::Load(u + x), V128::Load(d + x));
      V128::Store(out + x, _mm_avg_epu8(outer, V128::Load(c + x)));
    }
    Tail::Middle(u, c, d, out, x, n);
  }
};

constexpr BlendKernels k128{&deint::Bilinear<VectorRows>, &deint::Trilinear<VectorRows>, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace
}  // namespace ivtc
