// WideSreen's pixel work on XRGB rows.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

namespace widescreen {

// Each pixel whose three colour bytes are all 32 or more is copied whole, its
// fourth byte too; every other pixel becomes 0. src may be dst.
using KeepBrightFn = void (*)(const uint8_t* src, uint8_t* dst, int32_t pixels);

void KeepBright_u8_plain(const uint8_t* src, uint8_t* dst, int32_t pixels);
// Eight pixels at a time, unaligned, the rest of the row as the plain member.
void KeepBright_u8_avx2(const uint8_t* src, uint8_t* dst, int32_t pixels);

KeepBrightFn SelectKeepBright(const CpuCaps& caps);

}  // namespace widescreen
