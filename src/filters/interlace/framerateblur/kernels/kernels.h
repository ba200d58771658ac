// Blending of a repeated frame with its successor.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace frb {

// Each destination byte from the same byte of frame n (the source) and frame
// n + 1; every plane steps by its own pitch. Width counts the row's bytes.
struct BlendParams {
  const uint8_t* next;
  int64_t nextPitch;
};
using BlendRowsFn = RowKernel<BlendParams>;

// (a + b + 1) >> 1 for every byte: what the SSE2 path computes.
KEVRA_ROW_KERNEL(AverageUp_u8_plain, BlendParams);
// (a + b) >> 1 for every byte: packed 4:2:2 without SSE2.
KEVRA_ROW_KERNEL(AverageDown_u8_plain, BlendParams);
// XRGB without SSE2: bytes 0 to 2 of each pixel (a + b) >> 1, byte 3 from b.
KEVRA_ROW_KERNEL(AverageDownXrgb_u8_plain, BlendParams);
// Whole 16-byte (SSE2) or 32-byte (AVX2) blocks unaligned, the rest of the row
// byte by byte, all rounded up: AverageUp's result.
KEVRA_ROW_KERNEL(AverageUp_u8_sse2, BlendParams);
KEVRA_ROW_KERNEL(AverageUp_u8_avx2, BlendParams);

// The blend of a repeated frame at this CPU level: from SSE2 on it rounds up
// and averages every byte; plain rounds down and, for XRGB, keeps the next
// frame's fourth byte.
BlendRowsFn Select(const CpuCaps& caps, bool xrgb);

}  // namespace frb
