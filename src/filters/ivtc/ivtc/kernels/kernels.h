// IVTC's analysis kernels: the RGB32 analysis copy of a source frame (packed
// 4:2:2 through lookup tables, 4:2:0 through a per-sample field or frame chroma
// up-sampling first, and the nearest-neighbour 720x480 resample of large 4:2:0
// frames), the comb map with its row differences, the comb-map filter, the sums
// over a filtered map, and the field SAD.
//
// RGB32 pixels are four bytes B, G, R and a fourth that no measurement reads;
// every RGB32 image written here holds 0 there. Every pointer addresses row 0
// of its image and every pitch may be negative. Measurements see a frame as two
// fields: frame row 2i is row i of field A, frame row 2i + 1 row i of field B,
// each field taking every other row of its own image (a and b may lie in two
// frames). Sums are 32-bit and wrap.
//
// The plain members are the definition of every result; each SIMD member gives
// the same bytes and sums for any input, so the level and the band cut of a
// pass never change what it measures. Kernels work on rows [first, end) of the
// pass's height (field rows, or frame rows for the map filter) and handle the
// image edges themselves when their rows reach them.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace ivtc {

// 6-bit fixed-point lookup tables of the YCbCr to RGB conversion of the
// analysis copy; luma carries the half step that makes the final shift round.
struct YuvToRgbTables {
  int16_t luma[256];
  int16_t vToRed[256];
  int16_t vToGreen[256];
  int16_t uToGreen[256];
  int16_t uToBlue[256];
};
YuvToRgbTables BuildYuvToRgbTables();

// Packed 4:2:2 rows to RGB32: (width + 1) / 2 pixel pairs a row, so an odd
// width writes one pixel past it (inside the RGB32 pitch).
using PackedToRgbFn = void (*)(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, int32_t width,
                               int32_t rows, const YuvToRgbTables& tables);

// 4:2:0 to YUYV. Output rows [first, end) of a frame of `height` rows (a
// multiple of 4; bands start on multiples of 4). A chroma row counts as combed
// at a sample that stands out from both vertical neighbours by at least
// kChromaCombThreshold; the rows around it then take the field-based
// interpolation, the others the frame-based one. Every row has (width + 1) / 2
// pairs; an odd width repeats the last luma sample in the last pair. This is
// the shared up-sampling's automatic mode into YUYV, whose kernel makes it.
constexpr int kChromaCombThreshold = 4;
struct Planar420Args {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int64_t yPitch, uPitch, vPitch;
  uint8_t* dst;
  int64_t dstPitch;
  int32_t width, height;
  // The YUYV rows on their way to RGB32 (the plain conversion), and the 3i,
  // 5i, 7i weight tables of the up-sampling.
  uint8_t* work;
  int64_t workPitch;
  const uint16_t* weights;
};
// The rows into args.dst; scratch: 8 rows of scratchStride bytes (at least the
// pairs of a row), the band's own.
void Planar420ToYuyv(const Planar420Args& args, int32_t first, int32_t end, uint8_t* scratch, int32_t scratchStride);
// The same rows converted as YUYV rows to RGB32 (dst: the RGB32 image).
// Band kernel: the scratch, its stride and the tables follow the rows.
using Planar420ToRgbFn = BandKernel<Planar420Args, void, uint8_t*, int32_t, const YuvToRgbTables&>;
constexpr int kPlanar420ScratchRows = 8;
// The weight tables Planar420Args::weights points to: 3 x 256 entries.
void BuildChromaWeightTables(uint16_t (&tables)[3 * 256]);

// The nearest-neighbour maps of the 720x480 analysis of a large 4:2:0 frame.
// Fields are resampled each on its own: output rows 2i and 2i + 1 take source
// rows 2 fieldRow[i] and 2 fieldRow[i] + 1.
constexpr int32_t kHdWidth = 720;
constexpr int32_t kHdHeight = 480;
// A resampled row as blocks of 16 outputs, each made by byte shuffles of up to
// six 16-byte loads of its source row (16 outputs of a 3840-sample row span 81
// bytes). Block b writes outputs [s, s + 16), s = min(16 b, outputs - 16) (the
// last block of an output row that is not a whole number of blocks overlaps
// the one before), from `loads` loads at base[b], base[b] + 16, ...: output j
// takes byte masks[b][k][j] of load k where that is below 0x80. No load
// reaches past the source row's last sample. loads is 0 where the outputs of a
// block span more than six loads, or the row is shorter than its loads: such a
// row is gathered sample by sample.
constexpr int32_t kHdShuffleLoads = 6;
struct HdShuffles {
  int32_t loads;
  int32_t base[kHdWidth / 16];
  uint8_t masks[kHdWidth / 16][kHdShuffleLoads][16];
};
struct HdIndexMaps {
  int32_t column[kHdWidth];
  int32_t chromaColumn[kHdWidth / 2];
  int32_t fieldRow[kHdHeight / 2];
  int32_t chromaFieldRow[kHdHeight / 4];
  // The blocks of column (over the luma width) and of chromaColumn.
  HdShuffles lumaShuffles;
  HdShuffles chromaShuffles;
};
// width, height: the luma plane; chromaWidth, chromaHeight: each chroma plane.
HdIndexMaps BuildHdIndexMaps(int32_t width, int32_t height, int32_t chromaWidth, int32_t chromaHeight);

struct ResampleArgs {
  const uint8_t* src[3];
  int64_t srcPitch[3];
  uint8_t* dst[3];  // 720x480 luma, 360x240 chroma
  int64_t dstPitch[3];
  const HdIndexMaps* maps;
};
// Luma field rows [first, end) of 240, chroma field rows [chromaFirst, chromaEnd) of 120.
void ResampleHd(const ResampleArgs& args, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd);
using ResampleHdFn = BandKernel<ResampleArgs, void, int32_t, int32_t>;  // + chromaFirst, chromaEnd

// The comb test of a sample X between the samples above and below it (rows of
// the other field): combed when both lie on the same side of X and both differ
// from it by more than the threshold. A pixel is combed when any of its three
// colour bytes is.
//
// The comb pass over field rows [first, end) of F writes frame rows 2 first to
// 2 end - 1 of the map (1 combed, 0 not; rows 0 and 2F - 1 are 0) and the row
// differences: difference row k = |frame row k + 1 - frame row k| per colour
// byte with its two low bits cleared; row 2F - 1 repeats row 2F - 2. A band
// writes difference rows 2 first - 1 to 2 end - 2 (and 2F - 1 when it ends the
// frame), reading one field row beyond each end.
struct CombArgs {
  const uint8_t* a;
  const uint8_t* b;
  int64_t aPitch, bPitch;  // of the images; field rows step twice the pitch
  uint8_t* map;
  int64_t mapStride;
  uint8_t* diff;
  int64_t diffPitch;
  int32_t width;
  int32_t fieldRows;
  uint8_t threshold;
};
using CombDifferenceFn = BandKernel<CombArgs>;

// The row stride of a comb map.
int64_t CombMapStride(int32_t width);

// The comb-map filter over H frame rows, in two passes. Keep: a combed point at
// least two rows and columns inside the map stays when more than 9 of the 25
// points of its 5x5 window are combed (work map; every other byte 0). Grow: the
// map becomes every point within two rows and one column to the left or two to
// the right of a kept point, all other bytes 0. Each pass writes the whole
// stride of its own rows and reads the other map two rows beyond them.
struct MapFilterArgs {
  uint8_t* map;
  uint8_t* work;
  int64_t stride;
  int32_t width;
  int32_t rows;
};
void KeepCombPoints(const MapFilterArgs& args, int32_t first, int32_t end);
void GrowCombPoints(const MapFilterArgs& args, int32_t first, int32_t end);

// Sums over a difference image and its filtered map, per field row i (frame
// rows 2i and 2i + 1): the difference total adds the colour bytes of row 2i,
// the comb sum those of both rows where the map is not 0. The histogram form
// also writes the masked image (the difference pixel where the map is not 0,
// else 0) and counts every colour byte of both rows into histogram[256], which
// it adds to. It takes the difference image as the comb pass writes it: colour
// bytes with their two low bits clear. It reads any other byte in bounds too,
// and counts it in the bin of its value with those bits cleared.
struct MapSumArgs {
  const uint8_t* diff;
  int64_t diffPitch;
  const uint8_t* map;
  int64_t mapStride;
  uint8_t* masked;
  int64_t maskedPitch;
  int32_t width;
};
struct CombSums {
  uint32_t differenceTotal;
  uint32_t combSum;
};
using MapSumFn = BandKernel<MapSumArgs, CombSums>;
using MapSumHistogramFn = BandKernel<MapSumArgs, CombSums, uint32_t*>;  // + histogram

// Sum over field rows [first, end) of |X - Y| per colour byte with its two low
// bits cleared; x and y address field row 0, which steps twice the pitch.
using FieldSadFn = uint32_t (*)(const uint8_t* x, int64_t xPitch, const uint8_t* y, int64_t yPitch, int32_t width,
                                int32_t first, int32_t end);

// The members of one instruction-set level; null where the level has none.
struct LevelKernels {
  PackedToRgbFn yuyvToRgb;
  PackedToRgbFn uyvyToRgb;
  Planar420ToRgbFn planar420ToRgb;
  CombDifferenceFn combDifference;
  MapSumFn mapSum;
  MapSumHistogramFn mapSumHistogram;
  FieldSadFn fieldSad;        // integer SSE: two pixels a step (even widths)
  FieldSadFn fieldSadSingle;  // integer SSE: one pixel a step (odd widths)
};

const LevelKernels& Kernels_plain();
const LevelKernels& Kernels_isse();
const LevelKernels& Kernels_sse2();
const LevelKernels& Kernels_avx();
// The AVX level's 32-byte members where it has them, its own elsewhere.
const LevelKernels& Kernels_avx2();

}  // namespace ivtc

namespace ivtc {

// --- The comb-map filter's members: plain (KeepCombPoints, GrowCombPoints)
// and the 16-byte levels, which take any width; integer SSE uses plain.
struct MapFilterKernels {
  void (*keep)(const MapFilterArgs& args, int32_t first, int32_t end);
  void (*grow)(const MapFilterArgs& args, int32_t first, int32_t end);
};
const MapFilterKernels& MapFilter_plain();
const MapFilterKernels& MapFilter_sse2();
const MapFilterKernels& MapFilter_avx();

// The 4:2:0 conversion of an image that is not read again soon: the bytes of
// the level's member, stored past the caches where the level can (SSE2, AVX).
Planar420ToRgbFn Planar420ToRgbStreamed_sse2();
Planar420ToRgbFn Planar420ToRgbStreamed_avx();
Planar420ToRgbFn Planar420ToRgbStreamed_avx2();

// The HD resample's members: plain (ResampleHd) and the 16-byte levels, the
// SSE2 one gathering the samples of a 16-byte store into its lanes, the AVX
// one shuffling whole blocks (HdShuffles); both fetch, block by block, the
// lines of the source rows two field rows ahead (AVX2: the AVX member). Any
// source size at every level.
ResampleHdFn ResampleHd_sse2();
ResampleHdFn ResampleHd_avx();

}  // namespace ivtc
