// ChromaShift's pixel work: whole-sample moves of one plane, the split of
// packed 4:2:2 rows into planes and back (and their moves across without the
// split), and XRGB to YCbCr planes and back through fixed-point tables.
//
// The tables are the definition of the XRGB conversion. Each of them is, entry
// for entry, floor((a * i + b) / 2^kLinearShift) for some integers a and b
// (found and checked when the tables are built); the SIMD members compute that
// form in 32-bit lanes and give the plain result bit for bit. SIMD members load
// and store unaligned, finish a row with the plain arithmetic and touch no byte
// past a row.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/image_description.h"
#include "frame/kernels/linear_fit.h"
#include "frame/kernels/packed422/packed422.h"
#include "frame/row_kernel.h"

namespace cshift {

// Moves by k samples (width is the row's samples) or k rows (height its rows)
// from src into dst, which may be src; what comes in from beyond the edge takes
// `fill`. When k is 0 or not below the dimension moved along the plane is
// copied as it is, which in place is nothing.
struct ShiftParams {
  int32_t k;
  uint8_t fill;
};
KEVRA_ROW_KERNEL(ShiftLeft, ShiftParams);
KEVRA_ROW_KERNEL(ShiftRight, ShiftParams);
KEVRA_ROW_KERNEL(ShiftUp, ShiftParams);
KEVRA_ROW_KERNEL(ShiftDown, ShiftParams);

// dx samples to the right (negative: to the left), then dy rows down (negative: up).
struct MoveParams {
  int32_t dx, dy;
  uint8_t fill;
};
KEVRA_ROW_KERNEL(MovePlane, MoveParams);

// Packed 4:2:2 rows split into planes and merged back: the shared members.
using packed422::MergePacked_u8_plain;
using packed422::MergePacked_u8_sse2;
using packed422::MergePackedFn;
using packed422::PackedPlanes;
using packed422::SplitPacked_u8_plain;
using packed422::SplitPacked_u8_sse2;
using packed422::SplitPackedFn;

// Packed 4:2:2 rows moved across without taking them apart: luma sample i
// takes sample i - lumaX, Cb and Cr of pair p those of p - cbX and p - crX;
// what comes in from beyond the row takes lumaFill or 128. Each move must be
// below its dimension (width luma samples, (width + 1) / 2 chroma samples); an
// odd width's spare luma sample stays as it is. `line` holds 12 pairs' bytes a
// pair; src may be dst. Width counts pixels. The result is SplitPacked's,
// MovePlane's on each plane and MergePacked's.
struct AcrossParams {
  int32_t lumaOffset;
  int32_t lumaX, cbX, crX;
  uint8_t lumaFill;
  uint8_t* line;
};
using MovePackedAcrossFn = RowKernel<AcrossParams>;
KEVRA_ROW_KERNEL(MovePackedAcross_u8_sse2, AcrossParams);
KEVRA_ROW_KERNEL(MovePackedAcross_u8_avx2, AcrossParams);

struct PackedKernels {
  SplitPackedFn split;
  MergePackedFn merge;
  MovePackedAcrossFn across;  // null below SSE2: the planes' way then
};
PackedKernels SelectPacked(const CpuCaps& caps);

// The sixteen tables, in 1/32 steps, the terms that carry a constant rounded
// with it: Y from R, G, B (0-2), Cb from R, G, B (3-5), Cr from R, G, B (6-8),
// R from Y, Cr (9, 10), G from Y, Cb, Cr (11-13), B from Y, Cb (14, 15).
enum Table : int {
  kYR, kYG, kYB, kCbR, kCbG, kCbB, kCrR, kCrG, kCrB, kRY, kRCr, kGY, kGCb, kGCr, kBY, kBCb, kTables
};

constexpr int kLinearShift = linearfit::kShift;

// Entry i of a table as floor((a * i + b) / 2^kLinearShift).
using LinearTerm = linearfit::Term;

struct ConversionTables {
  int16_t t[kTables][256];
  LinearTerm linear[kTables];
  bool linearExact = false;  // every table has its linear form
};

// From the colour coefficients of an image side (weights, conversion
// coefficients, scales and offsets).
void BuildConversionTables(const ImageSide& side, ConversionTables& out);
// a and b giving every entry of the table, when there are such numbers whose
// products stay within 32 bits.
bool FitLinear(const int16_t (&table)[256], LinearTerm& out);

// XRGB pixels and the Y, Cb and Cr planes: the planes step by one pitch, Y's
// the kernel's own, Cb and Cr beside it here. Pack writes the fourth byte of
// every pixel as 0.
struct XrgbParams {
  const ConversionTables* tables;
  uint8_t* cb;
  uint8_t* cr;
  // What the YCbCr planes are limited to.
  uint8_t yMin, yMax, cbMin, cbMax, crMin, crMax;
};
using UnpackXrgbFn = RowKernel<XrgbParams>;  // pixels to planes: src the frame, dst the Y plane
using PackXrgbFn = RowKernel<XrgbParams>;    // planes to pixels: src the Y plane, dst the frame
KEVRA_ROW_KERNEL(UnpackXrgb_u8_plain, XrgbParams);
KEVRA_ROW_KERNEL(PackXrgb_u8_plain, XrgbParams);
// Only for tables whose linear forms are exact.
KEVRA_ROW_KERNEL(UnpackXrgb_u8_sse41, XrgbParams);
KEVRA_ROW_KERNEL(PackXrgb_u8_sse41, XrgbParams);
KEVRA_ROW_KERNEL(UnpackXrgb_u8_avx2, XrgbParams);
KEVRA_ROW_KERNEL(PackXrgb_u8_avx2, XrgbParams);

struct XrgbKernels {
  UnpackXrgbFn unpack;
  PackXrgbFn pack;
};
// The most capable level present, plain when the tables have no exact linear form.
XrgbKernels SelectXrgb(const CpuCaps& caps, const ConversionTables& tables);

}  // namespace cshift
