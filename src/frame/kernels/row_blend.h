// The two row blends of the field filters, in their plain form: the two-row
// average (rounded down) and the [1 2 1] vertical blend (middle rows rounded
// to nearest, edge rows up), per row layout and depth. They define the result
// that the SIMD forms of a filter reproduce or state their difference from;
// RGB keeps its fourth (colourless) sample out of the arithmetic.
//
// Counts: pixels (RGB), 4-sample groups (packed 4:2:2) or samples (plane).
#pragma once

#include <cstdint>

#include "frame/pixel_format.h"
#include "frame/row_kernel.h"

namespace rowblend {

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

struct PlainKernels {
  AverageRowsFn average;
  Blend121Set blend;
  Blend121InPlaceFn inPlace;
};

const PlainKernels& PlainKernelsFor(RowLayout layout, bool sixteenBit);

}  // namespace rowblend
