/*
 * Adjusts pixels in place, one table lookup at a time, and sets the results the vector kernels
 * have to match. Those kernels also call these functions for row ends and for tables without a
 * form, so a change of rounding or saturation here alone would show as a seam inside a row.
 */
#include <cstring>

#include "filters/colour/sathue/kernels/kernels.h"

namespace sathue {

// Saturating after every addition, in this order, matches the vector adds. Entries 30000, 10000
// and -30000 give 32767 - 30000 = 2767 and then 172; a plain 32-bit sum would give 10000 and clamp
// to 255.
uint8_t RgbLane(const SatHueTables& t, const uint8_t* px, int lane) {
  const auto sat = [](int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
  int32_t s = sat(t.rgb[0][px[2]][lane] + t.rgb[1][px[1]][lane]);
  s = sat(s + t.rgb[2][px[0]][lane]);
  s = sat(s + t.rgbOffset[lane]) >> 4;
  return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

KEVRA_ROW_KERNEL(AdjustRgb32_plain, RgbArgs) {
  (void)src;
  (void)srcPitch;
  const SatHueTables& t = *params.tables;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + dstPitch * y;
    for (int32_t x = 0; x < width; ++x, p += 4) {
      // All three lanes read the whole pixel, so they are computed before any byte is overwritten.
      const uint8_t b = RgbLane(t, p, 0), g = RgbLane(t, p, 1), r = RgbLane(t, p, 2);
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
    }
  }
}

KEVRA_ROW_KERNEL(ApplyPlaneLut, LutArgs) {
  (void)src;
  (void)srcPitch;
  const uint8_t* lut = params.lut;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + dstPitch * y;
    for (int32_t x = 0; x < width; ++x) p[x] = lut[p[x]];
  }
}

KEVRA_ROW_KERNEL(AdjustPacked422, LutArgs) {
  (void)src;
  (void)srcPitch;
  const int32_t yAt = params.lumaOffset, cAt = 1 - params.lumaOffset;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + dstPitch * y;
    for (int32_t x = 0; x < width; ++x, p += 4) {
      p[yAt] = params.lut[p[yAt]];
      p[yAt + 2] = params.lut[p[yAt + 2]];
      if (params.cb != nullptr) {
        p[cAt] = params.cb[p[cAt]];
        p[cAt + 2] = params.cr[p[cAt + 2]];
      } else {
        p[cAt] = p[cAt + 2] = params.chroma;
      }
    }
  }
}

KEVRA_ROW_KERNEL(ApplyHueTable, HueArgs) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* cb = const_cast<uint8_t*>(src) + srcPitch * y;
    uint8_t* cr = dst + dstPitch * y;
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t e = params.table[cb[x] * 256 + cr[x]];
      cb[x] = static_cast<uint8_t>(e >> 8);
      cr[x] = static_cast<uint8_t>(e);
    }
  }
}

void FillPlane(uint8_t* plane, int64_t pitch, int32_t rowBytes, int32_t rows, uint8_t value) {
  if (rows <= 0 || rowBytes <= 0) return;
  const int64_t magnitude = pitch < 0 ? -pitch : pitch;
  if (rows == 1 || magnitude == rowBytes) {
    // With a negative pitch the last row has the lowest address: 3 rows at pitch -8 start at plane
    // - 16.
    uint8_t* lowest = pitch < 0 ? plane + pitch * (rows - 1) : plane;
    std::memset(lowest, value, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
    return;
  }
  for (int32_t y = 0; y < rows; ++y) std::memset(plane + pitch * y, value, static_cast<size_t>(rowBytes));
}

}  // namespace sathue
