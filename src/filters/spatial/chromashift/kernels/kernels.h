// ChromaShift's pixel work: whole-sample moves of one plane in place, the
// split of packed 4:2:2 rows into planes and back, and XRGB to YCbCr planes and
// back through fixed-point tables.
//
// The tables are the definition of the XRGB conversion. Each of them is, entry
// for entry, floor((a * i + b) / 2^kLinearShift) for some integers a and b
// (found and checked when the tables are built); the SIMD members compute that
// form in 32-bit lanes and give the plain result bit for bit. They load and
// store unaligned, finish a row with the plain arithmetic and touch no byte
// past a row.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/image_description.h"

namespace cshift {

// Moves of one plane in place by k samples or rows; the samples that come in
// from beyond the edge take `fill`. Nothing happens when k is 0 or not below
// the dimension moved along.
void ShiftLeft(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill);
void ShiftRight(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill);
void ShiftUp(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill);
void ShiftDown(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill);

// dx samples to the right (negative: to the left), then dy rows down (negative: up).
void MovePlane(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t dx, int32_t dy, uint8_t fill);

// Packed 4:2:2 rows of `pairs` pixel pairs to and from planes: luma at byte
// lumaOffset and lumaOffset + 2 of each pair (0 for YUYV, 1 for UYVY), Cb and
// Cr at the other two, Cb first. The luma plane takes 2 * pairs samples a row.
using SplitPackedFn = void (*)(const uint8_t* src, int64_t srcPitch, int32_t pairs, int32_t rows, int32_t lumaOffset,
                               uint8_t* y, int64_t yPitch, uint8_t* cb, uint8_t* cr, int64_t chromaPitch);
using MergePackedFn = void (*)(const uint8_t* y, int64_t yPitch, const uint8_t* cb, const uint8_t* cr,
                               int64_t chromaPitch, uint8_t* dst, int64_t dstPitch, int32_t pairs, int32_t rows,
                               int32_t lumaOffset);

void SplitPacked_u8_plain(const uint8_t* src, int64_t srcPitch, int32_t pairs, int32_t rows, int32_t lumaOffset,
                          uint8_t* y, int64_t yPitch, uint8_t* cb, uint8_t* cr, int64_t chromaPitch);
void MergePacked_u8_plain(const uint8_t* y, int64_t yPitch, const uint8_t* cb, const uint8_t* cr, int64_t chromaPitch,
                          uint8_t* dst, int64_t dstPitch, int32_t pairs, int32_t rows, int32_t lumaOffset);
// Eight pairs at a time, the rest of the row as the plain members.
void SplitPacked_u8_sse2(const uint8_t* src, int64_t srcPitch, int32_t pairs, int32_t rows, int32_t lumaOffset,
                         uint8_t* y, int64_t yPitch, uint8_t* cb, uint8_t* cr, int64_t chromaPitch);
void MergePacked_u8_sse2(const uint8_t* y, int64_t yPitch, const uint8_t* cb, const uint8_t* cr, int64_t chromaPitch,
                         uint8_t* dst, int64_t dstPitch, int32_t pairs, int32_t rows, int32_t lumaOffset);

// Packed 4:2:2 rows moved across in place without taking them apart: luma
// sample i takes sample i - lumaX, Cb and Cr of pair p those of p - cbX and
// p - crX; what comes in from beyond the row takes lumaFill or 128. Each move
// must be below its dimension (width luma samples, pairs chroma samples); an
// odd width's spare luma sample stays as it is. `line` holds 12 * pairs bytes.
// The result is that of SplitPacked, MovePlane on each plane and MergePacked.
using MovePackedAcrossFn = void (*)(uint8_t* frame, int64_t pitch, int32_t width, int32_t rows, int32_t lumaOffset,
                                    int32_t lumaX, int32_t cbX, int32_t crX, uint8_t lumaFill, uint8_t* line);
void MovePackedAcross_u8_sse2(uint8_t* frame, int64_t pitch, int32_t width, int32_t rows, int32_t lumaOffset,
                              int32_t lumaX, int32_t cbX, int32_t crX, uint8_t lumaFill, uint8_t* line);
void MovePackedAcross_u8_avx2(uint8_t* frame, int64_t pitch, int32_t width, int32_t rows, int32_t lumaOffset,
                              int32_t lumaX, int32_t cbX, int32_t crX, uint8_t lumaFill, uint8_t* line);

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

inline constexpr int kLinearShift = 16;

// Entry i of a table as floor((a * i + b) / 2^kLinearShift).
struct LinearTerm {
  int32_t a = 0;
  int32_t b = 0;
};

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

struct XrgbArgs {
  const ConversionTables* tables;
  // What the YCbCr planes are limited to.
  uint8_t yMin, yMax, cbMin, cbMax, crMin, crMax;
};

// Pixels to planes and back; the planes step by one pitch. Pack writes the
// fourth byte of every pixel as 0.
using UnpackXrgbFn = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              int64_t planePitch, int32_t width, int32_t rows, const XrgbArgs& args);
using PackXrgbFn = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t planePitch, uint8_t* dst,
                            int64_t dstPitch, int32_t width, int32_t rows, const XrgbArgs& args);

void UnpackXrgb_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                         int64_t planePitch, int32_t width, int32_t rows, const XrgbArgs& args);
void PackXrgb_u8_plain(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t planePitch, uint8_t* dst,
                       int64_t dstPitch, int32_t width, int32_t rows, const XrgbArgs& args);
// Only for tables whose linear forms are exact.
void UnpackXrgb_u8_sse41(const uint8_t* src, int64_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                         int64_t planePitch, int32_t width, int32_t rows, const XrgbArgs& args);
void PackXrgb_u8_sse41(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t planePitch, uint8_t* dst,
                       int64_t dstPitch, int32_t width, int32_t rows, const XrgbArgs& args);
void UnpackXrgb_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                        int64_t planePitch, int32_t width, int32_t rows, const XrgbArgs& args);
void PackXrgb_u8_avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t planePitch, uint8_t* dst,
                      int64_t dstPitch, int32_t width, int32_t rows, const XrgbArgs& args);

struct XrgbKernels {
  UnpackXrgbFn unpack;
  PackXrgbFn pack;
};
// The most capable level present, plain when the tables have no exact linear form.
XrgbKernels SelectXrgb(const CpuCaps& caps, const ConversionTables& tables);

}  // namespace cshift
