// Packed 4:2:2 rows taken apart into three planes and put back together, for
// the filters that work on the planes of YUYV and UYVY frames.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace packed422 {

// Packed 4:2:2 rows and planes: luma at byte lumaOffset and lumaOffset + 2 of
// each pair (0 for YUYV, 1 for UYVY), Cb and Cr at the other two, Cb first.
// The luma plane is the kernel's source or destination and takes 2 * pairs
// samples a row; the chroma planes, `pairs` samples a row, step by chromaPitch.
// Width counts pixel pairs.
struct PackedPlanes {
  uint8_t* cb;
  uint8_t* cr;
  int64_t chromaPitch;
  int32_t lumaOffset;
};
using SplitPackedFn = RowKernel<PackedPlanes>;  // packed rows to the planes
using MergePackedFn = RowKernel<PackedPlanes>;  // the planes to packed rows
KEVRA_ROW_KERNEL(SplitPacked_u8_plain, PackedPlanes);
KEVRA_ROW_KERNEL(MergePacked_u8_plain, PackedPlanes);
// Eight pairs at a time, the rest of the row as the plain members.
KEVRA_ROW_KERNEL(SplitPacked_u8_sse2, PackedPlanes);
KEVRA_ROW_KERNEL(MergePacked_u8_sse2, PackedPlanes);

struct SplitMerge {
  SplitPackedFn split;
  MergePackedFn merge;
};
// The SSE2 members from that level up, the plain ones below.
SplitMerge SelectSplitMerge(const CpuCaps& caps);

}  // namespace packed422
