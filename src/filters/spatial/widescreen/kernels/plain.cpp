#include <cstring>

#include "filters/spatial/widescreen/kernels/kernels.h"

namespace widescreen {

void KeepBright_u8_plain(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i) {
    uint32_t p;
    std::memcpy(&p, src + 4 * i, 4);
    const bool bright = (p & 0xE00000u) != 0 && (p & 0xE000u) != 0 && (p & 0xE0u) != 0;
    const uint32_t out = bright ? p : 0;
    std::memcpy(dst + 4 * i, &out, 4);
  }
}

KeepBrightFn SelectKeepBright(const CpuCaps& caps) { return caps.avx2 ? &KeepBright_u8_avx2 : &KeepBright_u8_plain; }

}  // namespace widescreen
