/*
 * Zeroes each XRGB pixel that has a colour byte below 32, one pixel at a time; the AVX2 kernel
 * also ends its rows here.
 */
#include <cstring>

#include "filters/spatial/widescreen/kernels/kernels.h"

namespace widescreen {

void KeepBright_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const BrightParams&,
                         int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* d = dst + dstPitch * r;
    for (int32_t i = 0; i < width; ++i) {
      uint32_t p;
      std::memcpy(&p, s + 4 * i, 4);
      // 0x00FF1FFF becomes 0: its middle byte 0x1F has no bit of 0xE0.
      const bool bright = (p & 0xE00000u) != 0 && (p & 0xE000u) != 0 && (p & 0xE0u) != 0;
      const uint32_t out = bright ? p : 0;
      std::memcpy(d + 4 * i, &out, 4);
    }
  }
}

}  // namespace widescreen
