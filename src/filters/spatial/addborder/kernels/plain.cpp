/*
 * Builds one bordered plane row by row: rows above or below the source are pattern alone, the
 * others a left fill, the copied source row and a right fill.
 */
#include <cstring>

#include "filters/spatial/addborder/kernels/kernels.h"

namespace border {

void FillPattern(uint8_t* dst, int64_t bytes, uint32_t pattern) {
  if (bytes <= 0) return;
  const uint8_t low = static_cast<uint8_t>(pattern);
  if (pattern == 0x01010101u * low) {
    std::memset(dst, low, static_cast<size_t>(bytes));
    return;
  }
  const uint64_t pair = (uint64_t{pattern} << 32) | pattern;
  int64_t i = 0;
  for (; i + 8 <= bytes; i += 8) std::memcpy(dst + i, &pair, 8);
  // i is a multiple of 8 on entry, so the tail resumes at the pattern's low byte: 11 bytes end
  // with its bytes 0, 1 and 2.
  for (; i < bytes; ++i) dst[i] = static_cast<uint8_t>(pattern >> (8 * (i & 3)));
}

void DrawBordered(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const BorderParams& p,
                  int32_t width, int32_t height) {
  const int32_t right = width - p.leftBytes - p.srcBytes;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = dst + dstPitch * y;
    const int32_t s = y - p.top;
    if (s < 0 || s >= p.srcRows) {
      FillPattern(row, width, p.pattern);
      continue;
    }
    FillPattern(row, p.leftBytes, p.pattern);
    std::memcpy(row + p.leftBytes, src + srcPitch * s, static_cast<size_t>(p.srcBytes));
    // This fill starts at the low byte again, so a pattern of unequal bytes stays in step only if
    // leftBytes + srcBytes is a multiple of 4.
    FillPattern(row + p.leftBytes + p.srcBytes, right, p.pattern);
  }
}

}  // namespace border
