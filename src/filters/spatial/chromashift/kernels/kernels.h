// ChromaShift's pixel work: whole-sample moves of one plane, the split of
// packed 4:2:2 rows into planes and back (and their moves across without the
// split), and XRGB to YCbCr planes and back through fixed-point tables.
//
// The tables are the definition of the XRGB conversion. Each of them is, entry
// for entry, floor((a * i + b) / 2^kLinearShift) for some integers a and b,
// which 16-bit lanes compute exactly with two multiplies (the form is found and
// checked at every entry when the tables are built); the SIMD members compute
// that form and give the plain result bit for bit. SIMD members load and store
// unaligned, finish a row with the plain arithmetic and touch no byte past a row.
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

// The sixteen tables, in 1/32 steps, the terms that carry a constant rounded
// with it: Y from R, G, B (0-2), Cb from R, G, B (3-5), Cr from R, G, B (6-8),
// R from Y, Cr (9, 10), G from Y, Cb, Cr (11-13), B from Y, Cb (14, 15).
enum Table : int {
  kYR, kYG, kYB, kCbR, kCbG, kCbB, kCrR, kCrG, kCrB, kRY, kRCr, kGY, kGCb, kGCr, kBY, kBCb, kTables
};

constexpr int kLinearShift = linearfit::kShift;

// The sums of entries the conversion makes before their shift: Y, Cb and Cr
// from R, G, B; R, G and B from Y, Cb, Cr (-1: no third table). A level may
// take R's and G's tables of the first kPairedSums as a pair.
constexpr int kSumTables[6][3] = {{kYR, kYG, kYB}, {kCbR, kCbG, kCbB}, {kCrR, kCrG, kCrB},
                                  {kRY, kRCr, -1},  {kGY, kGCb, kGCr},  {kBY, kBCb, -1}};
constexpr int kPairedSums = 3;

// Entry i of a table in 16-bit lanes, every step modulo 2^16: mul * i, plus
// the high half of (i + add) * frac, plus base. a * i + b above, split into
// mul = floor(a / 2^16) and frac = a mod 2^16, with add chosen so that
// add * frac carries b's low half; each one found is checked at all 256 entries.
struct Form16 {
  int16_t mul = 0;
  uint16_t frac = 0;
  uint16_t add = 0;
  int16_t base = 0;
};

struct ConversionTables {
  int16_t t[kTables][256];
  Form16 form16[kTables];
  uint32_t whole = 0;  // bit k: table k goes in whole steps, mul * i + base (frac 0)
  // Every table has its 16-bit form, the three tables of Y share their mul,
  // and every sum of entries before its shift stays within 16 bits: the sums
  // modulo 2^16 are then the sums.
  bool form16Exact = false;
  // The muls of each paired sum's R and G tables are signed bytes whose sizes
  // add up to 128 at most: two samples' bytes times them, added, stay within 16 bits.
  bool bytePairs = false;
  // R less Y and B less Y where Y's tables are 32 Y plus a base:
  // (T[kRY][0] + T[kRCr][cr]) >> 5 and (T[kBY][0] + T[kBCb][cb]) >> 5, each as a
  // form of its own whose mul is 1 (restOfRB when both are).
  Form16 restR, restB;
  bool restOfRB = false;
  // Every table of Y, Cb and Cr reads its sample plus 32768 (add 32768, or
  // whole steps): each entry's rounding half is then what 32768 times an odd
  // frac carries, and unpacking biases each sample once for all its tables.
  bool halfUnpack = false;
  // With restOfRB: G's table of Cb and restB have one add, and G's of Cr and
  // restR theirs; packing adds each sample to it once.
  bool packShared = false;
};

// From the colour coefficients of an image side (weights, conversion
// coefficients, scales and offsets).
void BuildConversionTables(const ImageSide& side, ConversionTables& out);
// A 16-bit form of the table, when there is one: frac 0 for a table of whole
// steps, else add 32768 where that gives every entry.
bool FitForm16(const int16_t (&table)[256], Form16& out);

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
// Only for tables whose 16-bit forms are exact.
KEVRA_ROW_KERNEL(UnpackXrgb16_u8_sse2, XrgbParams);
KEVRA_ROW_KERNEL(PackXrgb16_u8_sse2, XrgbParams);
KEVRA_ROW_KERNEL(UnpackXrgb16_u8_avx2, XrgbParams);
KEVRA_ROW_KERNEL(PackXrgb16_u8_avx2, XrgbParams);

struct XrgbKernels {
  UnpackXrgbFn unpack;
  PackXrgbFn pack;
};

// The kernels of the most capable level present. The XRGB members are plain
// when the tables have no exact 16-bit forms (as unbuilt tables have none);
// AVX2's take the byte pairs.
struct Kernels {
  PackedKernels packed;
  XrgbKernels xrgb;
};
Kernels Select(const CpuCaps& caps, const ConversionTables& tables);

// An XRGB frame converted, moved and converted back a band of rows at a time,
// with the result of unpacking the whole frame, MovePlane on each plane and
// packing it. Plane p (Y, Cb, Cr) moves dx[p] samples right and dy[p] rows
// down (negative: left, up), its fill coming in; a move of the whole width or
// height or more leaves that direction alone.
struct XrgbMoves {
  int32_t dx[3], dy[3];
  uint8_t fill[3];
};
// What one band works with: the kernels, their parameters (cb and cr unused),
// the moves, three rows of 3 * width bytes of its own at `line` (one pitch of
// `linePitch` apart), and for moves down or up the frame-sized Y, Cb and Cr
// work planes at one pitch.
struct XrgbBand {
  XrgbKernels kernels;
  XrgbParams params;
  XrgbMoves moves;
  uint8_t* line;
  int64_t linePitch;
  uint8_t* work[3];
  int64_t workPitch;
};
// Whether the moves need the work planes: some plane moves down or up.
bool MovesRows(const XrgbMoves& moves, int32_t height);
// Without moves down or up: rows [first, end) of src converted, moved across
// and converted back into the same rows of dst, one row at a time, so that
// src may be dst.
void ConvertRowsAcross(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const XrgbBand& band,
                       int32_t width, int32_t first, int32_t end);
// With them, two passes, every band's first before any band's second: rows
// [first, end) of src into the work planes; then rows [first, end) of dst
// from the moved work planes. src may be dst.
void UnpackRows(const uint8_t* src, int64_t srcPitch, const XrgbBand& band, int32_t width, int32_t first,
                int32_t end);
void PackMovedRows(uint8_t* dst, int64_t dstPitch, const XrgbBand& band, int32_t width, int32_t height, int32_t first,
                   int32_t end);

}  // namespace cshift
