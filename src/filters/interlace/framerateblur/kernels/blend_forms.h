// The rounded-up blend on whole vectors, shared by the SIMD levels: a level
// supplies its vector V (kBytes, Load, Store, Avg; loads and stores unaligned)
// and gets the kernel. Holds no instruction-set code itself.
#pragma once

#include <cstdint>

#include "filters/interlace/framerateblur/kernels/kernels.h"

namespace frb {
namespace {

template <class V>
void AverageUpRows(const uint8_t* a, int64_t pitchA, uint8_t* dst, int64_t dstPitch, const BlendParams& params,
                   int32_t rowBytes, int32_t rows) {
  const uint8_t* b = params.next;
  const int64_t pitchB = params.nextPitch;
  const int32_t blocks = rowBytes - rowBytes % V::kBytes;
  for (int32_t y = 0; y < rows; ++y) {
    int32_t x = 0;
    for (; x < blocks; x += V::kBytes) V::Store(dst + x, V::template Avg<uint8_t>(V::Load(a + x), V::Load(b + x)));
    for (; x < rowBytes; ++x) dst[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    a += pitchA;
    b += pitchB;
    dst += dstPitch;
  }
}

}  // namespace
}  // namespace frb
