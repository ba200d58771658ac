// AddBorder's pixel work: one plane of the enlarged frame, its border filled
// with a repeating pattern and the source plane copied inside it.
#pragma once

#include <cstdint>

#include "frame/row_kernel.h"

namespace border {

// `bytes` bytes of the 4-byte pattern repeated, its low byte first.
void FillPattern(uint8_t* dst, int64_t bytes, uint32_t pattern);

// The source plane (srcBytes a row, srcRows rows) sits `top` rows down and
// `leftBytes` bytes in; every other byte of the destination's rows takes the
// pattern, each row starting at the pattern's low byte. Width counts the
// destination's row bytes, height its rows; the source must fit in them.
struct BorderParams {
  int32_t srcBytes;
  int32_t srcRows;
  int32_t top;
  int32_t leftBytes;
  uint32_t pattern;
};
KEVRA_ROW_KERNEL(DrawBordered, BorderParams);

}  // namespace border
