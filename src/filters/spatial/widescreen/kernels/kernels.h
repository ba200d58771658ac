// WideSreen's pixel work on XRGB rows.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace widescreen {

// Each pixel whose three colour bytes are all 32 or more is copied whole, its
// fourth byte too; every other pixel becomes 0. Width counts pixels; src may be dst.
struct BrightParams {};
using KeepBrightFn = RowKernel<BrightParams>;

KEVRA_ROW_KERNEL(KeepBright_u8_plain, BrightParams);
// Eight pixels at a time, unaligned, the rest of the row as the plain member.
KEVRA_ROW_KERNEL(KeepBright_u8_avx2, BrightParams);

KeepBrightFn Select(const CpuCaps& caps);

}  // namespace widescreen
