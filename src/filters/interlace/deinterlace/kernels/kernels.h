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
#include "frame/pixel_format.h"
#include "frame/row_kernel.h"

namespace deint {

// Output row r = average of source row r and partner row r (both step by the source pitch).
struct AverageParams {
  const uint8_t* partner;
};
using AverageRowsFn = RowKernel<AverageParams>;

// The [1 2 1] blend in its forms. The height is the number of middle rows m:
//   whole  (src = row 0):              edge row 0, m middle rows, edge row m + 1
//   top    (src = row 0):              edge row 0, then m middle rows
//   middle (src = the row above dst):  m middle rows
//   bottom (src = the row above dst):  m middle rows, then the last (edge) row
struct Blend121Params {};
using Blend121Fn = RowKernel<Blend121Params>;
// The whole-plane form over its own source (src and dst name the same plane
// and pitch), keeping the rows it still needs in two line buffers of one row
// each: the source row above and the current source row, used in turn, each
// taken before the row is overwritten.
struct InPlaceParams {
  uint8_t* line0;
  uint8_t* line1;
};
using Blend121InPlaceFn = RowKernel<InPlaceParams>;

struct Blend121Set {
  Blend121Fn whole, top, middle, bottom;
};

struct SimdKernels {
  AverageRowsFn average;
  Blend121Set blend;
  // In place with the plain members' result: every sample blended (packed,
  // plane), or RGB's three colour samples with the fourth copied.
  Blend121InPlaceFn inPlace;
  Blend121InPlaceFn inPlaceRgb;
};

struct PlainKernels {
  AverageRowsFn average;
  Blend121Set blend;
  Blend121InPlaceFn inPlace;
};

using RowLayout = ::RowLayout;

const PlainKernels& PlainKernelsFor(RowLayout layout, bool sixteenBit);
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

RowKernels ChooseKernels(const CpuCaps& caps, RowLayout layout, bool sixteenBit);

// The count a chosen member takes for one row of a plane.
inline int32_t RowCount(bool simd, RowLayout layout, int32_t width, int32_t rowBytes) {
  if (simd) return rowBytes;
  return layout == RowLayout::Packed422 ? (width + 1) / 2 : width;
}

}  // namespace deint
