// AddBorder's pixel work: one plane of the enlarged frame, its border filled
// with a repeating pattern and the source plane copied inside it.
#pragma once

#include <cstdint>

namespace border {

// `bytes` bytes of the 4-byte pattern repeated, its low byte first.
void FillPattern(uint8_t* dst, int64_t bytes, uint32_t pattern);

// Plane pointers address row 0 and pitches may be negative. The source plane
// sits `top` rows down and `leftBytes` bytes in; every other byte of the
// destination's rows takes the pattern, each row starting at the pattern's
// low byte.
struct BorderedPlane {
  const uint8_t* src;
  int64_t srcPitch;
  int32_t srcBytes;
  int32_t srcRows;
  uint8_t* dst;
  int64_t dstPitch;
  int32_t dstBytes;
  int32_t dstRows;
  int32_t top;
  int32_t leftBytes;
  uint32_t pattern;
};
// The source must fit: top + srcRows <= dstRows, leftBytes + srcBytes <= dstBytes.
void DrawBordered(const BorderedPlane& p);

}  // namespace border
