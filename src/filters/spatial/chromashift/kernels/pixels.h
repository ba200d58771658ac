// One XRGB pixel to YCbCr and back through the tables: the plain members, and
// the tails of the SIMD ones. Internal linkage: the SIMD files compile these
// with their own instruction sets, and no copy of theirs may serve the others.
#pragma once

#include <cstdint>
#include <cstring>

#include "filters/spatial/chromashift/kernels/kernels.h"

namespace cshift {
namespace {

inline uint8_t Clamp(int32_t v, int32_t low, int32_t high) {
  return static_cast<uint8_t>(v > high ? high : (v < low ? low : v));
}

inline void UnpackPixel(const uint8_t* px, uint8_t* y, uint8_t* cb, uint8_t* cr, const XrgbParams& a) {
  const auto& t = a.tables->t;
  const uint8_t b = px[0], g = px[1], r = px[2];
  *y = Clamp((t[kYR][r] + t[kYG][g] + t[kYB][b]) >> 5, a.yMin, a.yMax);
  *cb = Clamp((t[kCbR][r] + t[kCbG][g] + t[kCbB][b]) >> 5, a.cbMin, a.cbMax);
  *cr = Clamp((t[kCrR][r] + t[kCrG][g] + t[kCrB][b]) >> 5, a.crMin, a.crMax);
}

inline void PackPixel(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* px, const XrgbParams& a) {
  const auto& t = a.tables->t;
  px[0] = Clamp((t[kBY][y] + t[kBCb][cb]) >> 5, 0, 255);
  px[1] = Clamp((t[kGY][y] + t[kGCb][cb] + t[kGCr][cr]) >> 5, 0, 255);
  px[2] = Clamp((t[kRY][y] + t[kRCr][cr]) >> 5, 0, 255);
  px[3] = 0;
}

}  // namespace
}  // namespace cshift
