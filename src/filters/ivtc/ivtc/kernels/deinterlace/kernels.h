// IVTC's deinterlacing kernels: the vertical field blends (bilinear: each row
// averaged with the row below; trilinear: the rows above, itself and below
// weighted 1, 2, 1), and the passes of smart deinterlacing that replace only
// the combed parts of a frame by such a blend (the comb map of a frame, and the
// choice between the blend and the frame by that map).
//
// A frame is handed over as two fields: frame row 2i is row i of field A,
// frame row 2i + 1 row i of field B, each field taking every other row of its
// own image from the address of its first row (twice its pitch), so that a
// frame woven from two source frames never has to be built. Pitches may be
// negative. Kernels work on field rows [first, end) of n and write output
// rows 2 first to 2 end - 1; they read the field rows next to their own and
// handle the frame's edges themselves when their rows reach them.
//
// The levels round differently, each as it computes; every member writes
// exactly the bytes of its rows, whatever its step, and reads nothing past them.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

namespace ivtc {

struct FieldBlendArgs {
  const uint8_t* a;
  const uint8_t* b;
  int64_t aPitch, bPitch;  // of the fields' images
  uint8_t* dst;
  int64_t dstPitch;
  int32_t rowBytes;
  int32_t fieldRows;
};
// Bilinear: output row r = avg(F[r], F[r + 1]); the last row repeats the one
// above it. Trilinear: rows 0 and 2n - 1 average their two rows, the others
// blend F[r - 1], F[r], F[r + 1].
using FieldBlendFn = void (*)(const FieldBlendArgs& args, int32_t first, int32_t end);

// The members of one level; null where the level has none.
//   plain  bilinear (a + b) >> 1; trilinear ends (a + b + 1) >> 1, middle
//          (u + 2c + d + 2) >> 2. The RGB32 members blend the colour bytes and
//          write the fourth as 0 (bilinear) or as the centre row's (trilinear,
//          the last row's from the row above it); the luma members blend the
//          luma bytes and copy the chroma of output row r from F[r].
//   MMX    trilinear: ends (a + b) >> 1, middle exact.
//   integer SSE  bilinear (a + b + 1) >> 1.
//   SSE2, AVX    bilinear (a + b + 1) >> 1; trilinear ends the same, middle
//          avg(avg(u, d), c) with avg rounding up.
// The blends of smart RGB32 deinterlacing: plain as the RGB32 members but
// with trilinear ends (a + b) >> 1; integer SSE bilinear rounding up, and
// trilinear ends rounding up with an exact middle, on every byte.
struct BlendKernels {
  FieldBlendFn bilinear, trilinear;  // every byte alike
  FieldBlendFn bilinearRgb32, trilinearRgb32;
  FieldBlendFn bilinearYuyvLuma, trilinearYuyvLuma, bilinearUyvyLuma, trilinearUyvyLuma;
  FieldBlendFn combBilinear, combTrilinear;
};

const BlendKernels& BlendKernels_plain();
const BlendKernels& BlendKernels_mmx();
const BlendKernels& BlendKernels_isse();
const BlendKernels& BlendKernels_sse2();
const BlendKernels& BlendKernels_avx();

// The paths of a field blend, by the frame's layout.
enum class BlendLayout : uint8_t { Rgb32, Yuyv, Uyvy, Plane };
enum class BlendPath : uint8_t { Plain, Mmx, IsseNarrow, IsseWide, Sse2, Avx };
struct BlendChoice {
  BlendPath path;
  FieldBlendFn kernel;
};
// width: in pixels (bytes for a plane). The 16-byte members only into an
// aligned target (one of the filter's own buffers); the others by their own
// flags and the widths their units take.
BlendChoice ChooseFieldBlend(const CpuCaps& caps, BlendLayout layout, int32_t width, bool trilinear, bool lumaOnly,
                             bool alignedTarget);
// The blend of smart RGB32 deinterlacing: integer SSE, else plain.
BlendChoice ChooseCombBlend(const CpuCaps& caps, bool trilinear);

// The comb map of a frame (plain only): map rows as the comb pass of the
// analysis makes them (rows 0 and 2n - 1 are 0), over `width` pixels of the
// tested samples: the colour bytes of RGB32, the luma bytes of YUYV or UYVY
// (every pixel, the last of an odd width included), or the bytes of a plane.
struct CombMapArgs {
  const uint8_t* a;
  const uint8_t* b;
  int64_t aPitch, bPitch;
  uint8_t* map;
  int64_t mapStride;
  int32_t width;
  int32_t fieldRows;
  uint8_t threshold;
};
using CombMapFn = void (*)(const CombMapArgs& args, int32_t first, int32_t end);
void CombMapRgb32(const CombMapArgs& args, int32_t first, int32_t end);
void CombMapYuyvLuma(const CombMapArgs& args, int32_t first, int32_t end);
void CombMapUyvyLuma(const CombMapArgs& args, int32_t first, int32_t end);
void CombMapPlane(const CombMapArgs& args, int32_t first, int32_t end);

// The output of smart deinterlacing (plain only): each output sample from the
// blend where the map marks it (a map value of exactly 1), else from the
// frame's own fields. Map columns from mapWidth on are never read.
//   RGB32: pixel x of row k by map (k, x).
//   packed: the four-byte unit j (two pixels and their chroma) by map (k, 2j) or (k, 2j + 1).
//   plane: byte x by map (k, x).
//   chroma of 4:2:0 (fieldRows: the chroma field rows): sample (2i, j) by map
//   rows 4i and 4i + 2, sample (2i + 1, j) by rows 4i + 1 and 4i + 3, each at
//   columns 2j and 2j + 1.
struct ApplyMapArgs {
  const uint8_t* a;
  const uint8_t* b;
  int64_t aPitch, bPitch;
  const uint8_t* blend;
  int64_t blendPitch;
  uint8_t* dst;
  int64_t dstPitch;
  const uint8_t* map;
  int64_t mapStride;
  int32_t width;     // pixels, units or samples of a row
  int32_t mapWidth;  // the map's columns
  int32_t fieldRows;
};
using ApplyMapFn = void (*)(const ApplyMapArgs& args, int32_t first, int32_t end);
void ApplyMapRgb32(const ApplyMapArgs& args, int32_t first, int32_t end);
void ApplyMapPacked(const ApplyMapArgs& args, int32_t first, int32_t end);
void ApplyMapPlane(const ApplyMapArgs& args, int32_t first, int32_t end);
void ApplyMapChroma(const ApplyMapArgs& args, int32_t first, int32_t end);

}  // namespace ivtc
