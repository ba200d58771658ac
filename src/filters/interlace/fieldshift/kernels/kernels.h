// Vertical [1 2 1] blend of a frame with no predecessor.
#pragma once

#include <cstdint>

// Rows 0 and rows-1 copied, every other row (above + 2 * row + below + 2) >> 2
// per byte; pointers address row 0, pitches may be negative.
void BlendPlane121(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, int64_t srcPitch,
                   int64_t dstPitch);
// The same on 4-byte pixels whose fourth byte is copied from the middle row.
void BlendPlane121_Rgb32(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, int64_t srcPitch,
                         int64_t dstPitch);
