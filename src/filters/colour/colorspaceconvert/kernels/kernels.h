// ColorSpaceConvert's kernels: every output sample is three lookups in the
// 6-bit fixed-point tables, the offset, a flooring shift by 6 and a clamp to
// the output range.
//
// The plain members are the definition of the result and read the tables.
// The SIMD members compute each table entry instead of gathering it: every
// table is an exact integer function of its 8-bit input,
//   T[v] = v * q + ((floor(256 v * f / 65536) + r) >> 8),
// that is v * q + floor((v * f + 256 r) / 65536), which BuildConversion finds
// and checks entry by entry; its every step fits 16-bit lanes. So the levels agree
// bit for bit; a conversion whose tables have no such form, or whose sums
// could leave 16 bits, runs the plain members at every level.
//
// Chroma that is shared by several luma samples is interpolated for them:
// 4:2:2 (packed and planar) takes the truncated mean of a pair's chroma and
// the next pair's for the pair's second sample and the pair's own for its
// first and for the row's last pair; 4:2:0 first blends the chroma row with
// the row above (even luma rows) or below (odd luma rows) 3:1, except on the
// frame's first and last chroma rows, then interpolates along the row the same
// way. A 4:2:2 or 4:2:0 row of odd width ends on a lone first sample, which
// takes its column's chroma.
//
// No member needs aligned rows, and none reads or writes a byte outside the
// rows it is given; source and destination rows may be the same memory
// (in-place layouts).
#pragma once

#include <cstdint>

#include "frame/colour/color_matrix.h"
#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace csc {

// One table as the SIMD members compute it.
struct ExactTerm {
  int16_t q;   // whole steps per input code
  uint16_t f;  // fraction per input code, of 65536
  uint16_t r;  // the fraction's bias, of 256 (0 to 255)
};

struct Conversion {
  colour::FixedPointConversion fixed;  // the tables, offsets and output limits
  ExactTerm exact[3][3];               // [output][input], components Y, Cb, Cr
  // Every table has its exact form, the chroma-from-luma tables are zero and
  // no sum can leave 16 bits: the SIMD members may run.
  bool simd = false;
  // What the SIMD members may leave out: 1 Y from Y has no fraction, 2 the
  // cross tables (Y from Cb and Cr, Cb from Cr, Cr from Cb) are zero.
  uint8_t shape = 0;
};

// The tables of one conversion and their exact forms.
void BuildConversion(const colour::YCbCrConversion& coefficients, const colour::SampleRange& outRange,
                     Conversion& conversion);

// Header code has internal linkage: each instruction-set file compiles its own.
namespace {

// One output component from its three input codes, through the tables.
inline uint8_t ConvertY(const Conversion& c, int y, int cb, int cr) {
  const colour::FixedPointConversion& t = c.fixed;
  const int v = ((t.t[0][0][y] + t.t[0][1][cb] + t.t[0][2][cr]) + t.o[0]) >> 6;
  return static_cast<uint8_t>(v < t.lo[0] ? t.lo[0] : v > t.hi[0] ? t.hi[0] : v);
}
inline uint8_t ConvertChroma(const Conversion& c, int x, int y, int cb, int cr) {
  const colour::FixedPointConversion& t = c.fixed;
  const int v = ((t.t[x][0][y] + t.t[x][1][cb] + t.t[x][2][cr]) + t.o[x]) >> 6;
  return static_cast<uint8_t>(v < t.lo[x] ? t.lo[x] : v > t.hi[x] ? t.hi[x] : v);
}

}  // namespace

// Rows of the planar and packed layouts, each pointer at the first row; rows
// step by their pitch (negative allowed).
struct PlanarRows {
  const uint8_t* src[3];
  int64_t srcPitch[3];
  uint8_t* dst[3];
  int64_t dstPitch[3];
};

namespace {
// Row r of every plane, `luma` samples into the luma row and `chroma` into
// the chroma rows (a plane without rows stays without).
inline PlanarRows RowsAt(const PlanarRows& p, int32_t r, int32_t luma = 0, int32_t chroma = 0) {
  PlanarRows o = p;
  for (int i = 0; i < 3; ++i) {
    const int32_t at = i == 0 ? luma : chroma;
    if (p.src[i] != nullptr) o.src[i] = p.src[i] + r * p.srcPitch[i] + at;
    if (p.dst[i] != nullptr) o.dst[i] = p.dst[i] + r * p.dstPitch[i] + at;
  }
  return o;
}
}  // namespace

// width: luma samples of a row. Packed rows hold (width + 1) / 2 whole pairs.
using RowsFn = void (*)(const PlanarRows& rows, int32_t width, int32_t count, const Conversion& c);

// One 4:2:0 luma row: near and far chroma rows (far == near on the frame's
// first and last chroma rows), width luma samples of (width + 1) / 2 chroma columns.
using LumaRow420Fn = void (*)(const uint8_t* y, const uint8_t* nearCb, const uint8_t* farCb, const uint8_t* nearCr,
                              const uint8_t* farCr, uint8_t* dst, int32_t width, const Conversion& c);
// One 4:2:0 chroma row from the luma rows above it (y1 == y0 when the frame
// ends on a lone luma row), `columns` chroma samples.
using ChromaRow420Fn = void (*)(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
                                uint8_t* dstCb, uint8_t* dstCr, int32_t columns, const Conversion& c);

struct RowKernels {
  RowsFn yuyv, uyvy, planar444, planar422;
  LumaRow420Fn luma420;
  ChromaRow420Fn chroma420;
};

const RowKernels& PlainKernels();
// By Conversion::shape.
const RowKernels& Kernels_sse2(uint8_t shape);
const RowKernels& Kernels_avx(uint8_t shape);
const RowKernels& Kernels_avx2(uint8_t shape);

// The members a conversion runs with at a CPU level: AVX2, AVX, SSE2 or plain.
const RowKernels& Select(const CpuCaps& caps, const Conversion& c);

// A 4:2:0 frame, pointers at row 0.
struct Frame420 {
  PlanarRows planes;
  int32_t width, height;  // luma
};

// Band kernels: the luma rows first..end of the frame, and the chroma rows
// first..end, with a level's row members.
KEVRA_BAND_KERNEL(ConvertLuma420, Frame420, const RowKernels& k, const Conversion& c);
KEVRA_BAND_KERNEL(ConvertChroma420, Frame420, const RowKernels& k, const Conversion& c);

}  // namespace csc
