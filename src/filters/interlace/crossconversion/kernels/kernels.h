// Luma rebuilding of 1080-row frames in groups of six rows.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace ccc {

// Fixed-point fractions of every sample value, 6 fraction bits.
struct CrossConversionTables {
  int16_t t0[256];  // 3v
  int16_t t1[256];  // 5/6 v
  int16_t t2[256];  // 1/6 v
  int16_t t3[256];  // 2/6 v
  int16_t t4[511];  // 2/6 m for m = -127..383, at m + 127
};
void BuildCrossConversionTables(CrossConversionTables& t);

struct CorrectionArgs {
  const CrossConversionTables* tables;  // the plain kernel's; the integer-weight kernels ignore it
  uint8_t low;                          // output clamp
  uint8_t high;
  int32_t step;  // bytes from one luma sample to the next (1 planar, 2 packed)
};

// Writes rows g+1 .. g+5 of each group from source rows g-1 .. g+7, for
// `groups` groups six rows apart; src and dst address row g of the first.
// count luma samples per row, each `step` bytes apart.
using CorrectGroupKernel = RowKernel<CorrectionArgs>;

KEVRA_ROW_KERNEL(CorrectGroup_u8_plain, CorrectionArgs);
// The integer weights 53, 11 and 22 in place of the tables, one sample at a
// time: the SSE2 kernel's arithmetic, used for its tail.
KEVRA_ROW_KERNEL(CorrectGroup_u8_weights, CorrectionArgs);
// Planar rows (step 1) only, with the weights' result bit for bit; they touch
// no byte past the row's count.
KEVRA_ROW_KERNEL(CorrectGroup_u8_sse2, CorrectionArgs);
KEVRA_ROW_KERNEL(CorrectGroup_u8_avx2, CorrectionArgs);

// Packed rows (step 2) with the plain tables' results, bit for bit: each table
// is an exact integer function of its sample (T1 = floor((160v + 1) / 3),
// T2 = floor((32v + 1) / 3), T3 = floor((64v + 1) / 3), T4 = floor((64m + 1) / 3)),
// worked out in 16-bit lanes. They read and write only the bytes from the first
// luma byte to the last (2 * count - 1 bytes from src and dst, whatever the
// layout) and rewrite the chroma bytes between with the destination's own.
KEVRA_ROW_KERNEL(CorrectPacked_u8_sse2, CorrectionArgs);
KEVRA_ROW_KERNEL(CorrectPacked_u8_avx2, CorrectionArgs);

// The kernels of a CPU level: planar and grey luma (the weights' arithmetic
// from SSE2 on, the tables' in plain, which round differently), packed luma
// (every level with the plain result).
struct CorrectionKernels {
  CorrectGroupKernel planar;
  CorrectGroupKernel packed;
};
CorrectionKernels Select(const CpuCaps& caps);

// Number of groups that fit in `rows` rows at `phase` with their reads inside.
int32_t CorrectionGroupCount(int32_t rows, int32_t phase);

// One plane: rows outside the groups and each group's first row copied whole
// (rowBytes bytes), the group's other rows from the kernel, which sees `count`
// luma samples from byte `lumaOffset` on. Packed rows (step above 1) are copied
// whole first so that their chroma bytes come from the same source row.
void CorrectPlane(const uint8_t* src, uint8_t* dst, int64_t srcPitch, int64_t dstPitch, int32_t rowBytes,
                  int32_t rows, int32_t phase, int32_t count, int32_t lumaOffset, CorrectGroupKernel kernel,
                  const CorrectionArgs& args);

}  // namespace ccc
