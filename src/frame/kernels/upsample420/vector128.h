// The shared 16-byte vector with the byte interleaving of packed rows;
// included only by the SSE2 and AVX files, each compiling it with its own flags.
#pragma once

#include "frame/kernels/upsample420/walks.h"
#include "frame/kernels/vector128.h"

namespace upsample420 {
namespace {

struct V128 : simd::V128 {
  // 8 bytes into the low half.
  static R LoadHalf(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  // Bytes of a and b in turn, from the low halves or from the high halves.
  static R InterleaveLow(R a, R b) { return _mm_unpacklo_epi8(a, b); }
  static R InterleaveHigh(R a, R b) { return _mm_unpackhi_epi8(a, b); }
};

constexpr UpsampleKernels k128 = walks::LevelKernels<walks::VectorBlend<V128>, true>();

}  // namespace
}  // namespace upsample420
