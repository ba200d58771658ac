// RGBConvert's kernels: the three colour conversions (integer table lookups,
// the same result at every level: the 8-bit vector forms compute each table
// from its exact linear form, the deep AVX2 ones gather the entries) and the
// four chroma resampling steps.
//
// Rounding of the chroma steps, by level:
// - 4:2:2 to 4:4:4 (co-sited): out[2i] = c[i], out[2i + 1] = avg(c[i], c[i + 1]),
//   the last odd output repeats the last sample. Plain floors the average; SIMD
//   rounds it up for every whole block of 16 input samples (8 at 16 bits) but
//   the last, which goes the plain way.
// - 4:2:0 to 4:2:2: (3 c_k + c_neighbour + 2) >> 2 at every level.
// - 4:4:4 to 4:2:2 and 4:2:2 to 4:2:0: the mean of a pair; plain floors, SIMD
//   rounds up (its scalar tail too).
// Odd sizes: a pair that lacks its second member takes the first twice, and a
// neighbour row outside the plane is the edge row.
//
// Every kernel loads and stores unaligned and reads and writes only the
// samples of its rows.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/kernels/linear_fit.h"
#include "frame/row_kernel.h"

namespace rgbconv {

// Limits and offsets of one conversion.
struct Constants {
  uint16_t yMin, yMax, cbMin, cbMax, crMin, crMax;
  int32_t offsetY, offsetCb, offsetCr;  // RGB to YCbCr
  int32_t offsetR, offsetG, offsetB;    // YCbCr to RGB
};

// Tables in the order Y from R, G, B; Cb from R, G, B; Cr from R, G, B (RGB to
// YCbCr) or Y, R from Cr, G from Cb, G from Cr, B from Cb (YCbCr to RGB), each
// `stride` entries long: int16 at 8 bits, int32 deeper.
struct Tables8 {
  const int16_t* t;
  int32_t stride;
  int32_t indexMax;  // the largest sample value a YCbCr-to-RGB table holds
  // The same entries three to a word, one table per input sample (see PackTables8).
  const uint64_t* packed;
  // The tables' linear forms, one per table in use (nine forward, five
  // inverse); null when a table has none. The vector members compute these
  // and fall back to the lookups without them.
  const linearfit::Term* linear;
  // The same in 16-bit lanes; null when a table has none or a sum could
  // leave 16 bits. The widest vector members take these first.
  const linearfit::Term16* linear16 = nullptr;
};

// The 8-bit tables packed for one lookup per input sample: word v of table k
// holds, in 21-bit lanes, entry v + kPackBias of each output's table for input
// k (R, G, B forward; Y, Cb, Cr inverse; 0 where an output does not use the
// input). Three words add without carries between lanes, and a lane less
// 3 kPackBias is the sum of the three entries.
constexpr int32_t kPackBias = 32768;
constexpr int kPackLane = 21;
// out: 3 x 256 words.
void PackTables8(const int16_t* tables, bool forward, uint64_t* out);
struct TablesDeep {
  const int32_t* t;
  int32_t stride;
  int32_t indexMax;
};

// Three planes of a band, row 0 of the band first.
struct Planes {
  uint8_t* p[3];
  int64_t pitch[3];
};

// With 8-bit tables the samples are bytes, with deep ones uint16.
void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tables8& tables, const Constants& c,
              int32_t width, int32_t rows);
void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const TablesDeep& tables, const Constants& c,
              int32_t width, int32_t rows);
// Units Y0, Cb, Y1, Cr; chroma of the even pixel. An odd last pixel gives Y1 = Ymin.
void RgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
               const Constants& c, int32_t width, int32_t rows);
void RgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables,
               const Constants& c, int32_t width, int32_t rows);
// Pixels B, G, R, 0; the output is 8-bit or full 16-bit RGB.
void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tables8& tables, const Constants& c,
                 int32_t width, int32_t rows);
void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables, const Constants& c,
                 int32_t width, int32_t rows);

// A conversion at one CPU level; every level gives the plain result bit for bit.
using RgbTo444Fn8 = void (*)(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tables8& tables,
                             const Constants& c, int32_t width, int32_t rows);
using Yuv444ToRgbFn8 = void (*)(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
                                const Constants& c, int32_t width, int32_t rows);
using RgbToYuy2Fn8 = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const Tables8& tables, const Constants& c, int32_t width, int32_t rows);
using RgbToYuy2FnDeep = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                                 const TablesDeep& tables, const Constants& c, int32_t width, int32_t rows);
using RgbTo444FnDeep = void (*)(const uint8_t* src, int64_t srcPitch, const Planes& dst, const TablesDeep& tables,
                                const Constants& c, int32_t width, int32_t rows);
using Yuv444ToRgbFnDeep = void (*)(const Planes& src, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables,
                                   const Constants& c, int32_t width, int32_t rows);
struct ConvertKernels {
  RgbTo444Fn8 rgbTo444;
  Yuv444ToRgbFn8 yuv444ToRgb;
  RgbTo444FnDeep rgbTo444Deep;
  Yuv444ToRgbFnDeep yuv444ToRgbDeep;
  RgbToYuy2Fn8 rgbToYuy2;
  RgbToYuy2FnDeep rgbToYuy2Deep;
};
const ConvertKernels& Convert_plain();
// 8 bits only (the deep members are plain's).
const ConvertKernels& Convert_sse2();
const ConvertKernels& Convert_sse41();
const ConvertKernels& Convert_avx();
// The deep members too, through gathers from the tables.
const ConvertKernels& Convert_avx2();

// One chroma plane a call.
// Horizontal, as row kernels: `width` input samples a row. 4:2:2 to 4:4:4
// makes params.outWidth outputs (2 width or 2 width - 1), 4:4:4 to 4:2:2
// (width + 1) / 2.
struct Up422Params {
  int32_t outWidth;
};
struct Down444Params {};
using Up422To444Fn = RowKernel<Up422Params>;
using Down444To422Fn = RowKernel<Down444Params>;
// Vertical, as band kernels: output rows [first, end) of the whole planes,
// the source plane having `srcRows` rows; `width` samples a row.
struct ChromaPlanes {
  const uint8_t* src;
  int64_t srcPitch;
  int32_t srcRows;
  uint8_t* dst;
  int64_t dstPitch;
  int32_t width;
};
using Up420To422Fn = BandKernel<ChromaPlanes>;
using Down422To420Fn = BandKernel<ChromaPlanes>;

struct ChromaKernels {
  Up422To444Fn up422To444;
  Down444To422Fn down444To422;
  Up420To422Fn up420To422;
  Down422To420Fn down422To420;
};

// Per level and sample size (u8, u16); the plain set defines the result.
const ChromaKernels& Chroma_u8_plain();
const ChromaKernels& Chroma_u16_plain();
const ChromaKernels& Chroma_u8_sse2();
const ChromaKernels& Chroma_u16_sse2();
const ChromaKernels& Chroma_u8_avx();
const ChromaKernels& Chroma_u16_avx();
// The vertical members only; the horizontal ones are the AVX level's.
const ChromaKernels& Chroma_u8_avx2();
const ChromaKernels& Chroma_u16_avx2();

// The members a stage runs with on this processor: the conversions at the
// most capable level present; the vertical chroma steps up to AVX2, the
// horizontal up to AVX, the 16-bit 4:4:4 to 4:2:2 step's SSE level needing
// SSE4.1.
struct Kernels {
  ConvertKernels convert;
  ChromaKernels chroma;
};
Kernels Select(const CpuCaps& caps, bool deep);

}  // namespace rgbconv
