// Deinterlace's row kernels: the two-row average of modes 1, 3 and 4 and the
// [1 2 1] vertical blend of mode 2.
//
// Plain members are the definition of the result, per layout and depth, and
// round down (average) or to nearest (blend). SIMD members see only bytes or
// 16-bit words and round every average up, so their output differs from the
// plain one by up to one step; each is what runs on a processor of its level.
//
// One exception: the in-place [1 2 1] of file mode has SIMD members that give
// the plain result bit for bit (its rounding, and RGB's fourth sample copied),
// so that file mode's output is the same at every level.
//
// Counts: plain members count pixels (RGB), 4-sample groups (packed 4:2:2) or
// samples (plane); SIMD members count the row's bytes. SIMD members load and
// store unaligned and finish a row with a scalar tail of the same rounding, so
// they touch no byte past the row and need no alignment of their own.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/kernels/row_blend.h"
#include "frame/pixel_format.h"

namespace deint {

using rowblend::AverageParams;
using rowblend::AverageRowsFn;
using rowblend::Blend121Fn;
using rowblend::Blend121InPlaceFn;
using rowblend::Blend121Params;
using rowblend::Blend121Set;
using rowblend::InPlaceParams;
using rowblend::PlainKernels;
using rowblend::PlainKernelsFor;

struct SimdKernels {
  AverageRowsFn average;
  Blend121Set blend;
  // In place with the plain members' result: every sample blended (packed,
  // plane), or RGB's three colour samples with the fourth copied.
  Blend121InPlaceFn inPlace;
  Blend121InPlaceFn inPlaceRgb;
};

using RowLayout = ::RowLayout;

// Each level's members for 8-bit (u8) and 16-bit (u16) samples.
const SimdKernels& Deinterlace_u8_sse2();
const SimdKernels& Deinterlace_u16_sse2();
const SimdKernels& Deinterlace_u8_avx();
const SimdKernels& Deinterlace_u16_avx();
const SimdKernels& Deinterlace_u8_avx2();
const SimdKernels& Deinterlace_u16_avx2();

// The members one frame runs with: the most capable level present.
struct RowKernels {
  AverageRowsFn average;
  Blend121Set blend;             // for a separate destination
  Blend121InPlaceFn inPlace;     // the plain result at every level
  bool simd;                     // SIMD members: every count is the row's bytes
};

RowKernels Select(const CpuCaps& caps, RowLayout layout, bool sixteenBit);

// The count a chosen member takes for one row of a plane.
int32_t RowCount(bool simd, RowLayout layout, int32_t width, int32_t rowBytes);

}  // namespace deint
