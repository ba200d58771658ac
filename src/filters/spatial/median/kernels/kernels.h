// Median's kernels: one band of one plane (or of one field of a plane), and the
// split of XRGB frames into three planes and the merge back.
//
// The median of an odd window is one sample value, so every level, method and
// band cut gives the same output, bit for bit: small windows run selection
// networks, larger ones histograms, at every level; the SIMD levels run the
// networks on vectors.
//
// Which samples are filtered is decided by a sample's row and column in the
// plane, not by the band: with radius r, a window that reaches up and down
// (square, vertical) filters rows r .. rows - r - 1 and copies the others, one
// that reaches sideways (square, horizontal) filters columns r .. width - r - 1
// and copies the others. Every window then lies inside the plane, a band may
// have any height, and it writes its own rows only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "frame/row_kernel.h"

namespace median {

enum class Window : uint8_t { Square = 1, Horizontal = 2, Vertical = 3 };

// The radius a kernel takes: histogram counts of a column are 16-bit.
constexpr int32_t kMaxRadius = 32767;

// What one band is filtered with.
struct BandArgs {
  int32_t first, end;  // the band's rows of the plane (or field), end exclusive
  int32_t radius;      // 0 .. kMaxRadius
  uint8_t threshold;   // a sample changes when its median differs from it by more
  bool test;           // a sample that changes is written as 255 instead
  Window window;
  uint8_t* scratch;    // BandScratchBytes(radius) bytes, 64-byte aligned, the band's own
};

// src and dst address row 0 of a plane (or field) of width x rows samples, the
// pitches step one of its rows; the two never overlap. Writes every sample of
// rows first .. end - 1 of dst and nothing else (a window outside the three
// copies them); reads src inside the plane only.
using BandKernel = RowKernel<BandArgs>;

size_t BandScratchBytes(int32_t radius);

// XRGB frames (bytes B, G, R, X) and their planes R, G and B: R is the
// kernel's own plane (its destination when splitting, its source when
// merging), G and B lie beside it at the same pitch. The routines touch only
// the bytes of the rows' pixels; merge writes X as 0. (Packed 4:2:2 frames
// take the shared split and merge of frame/kernels/packed422.)
struct XrgbPlanes {
  uint8_t* g;
  uint8_t* b;
};
using SplitXrgbFn = RowKernel<XrgbPlanes>;  // src the frame, dst the R plane
using MergeXrgbFn = RowKernel<XrgbPlanes>;  // src the R plane, dst the frame

struct Kernels {
  BandKernel band;
  SplitXrgbFn splitXrgb;
  MergeXrgbFn mergeXrgb;
};

// Each level's members for 8-bit samples.
const Kernels& Median_u8_plain();
const Kernels& Median_u8_sse2();
const Kernels& Median_u8_avx();
const Kernels& Median_u8_avx2();

// The most capable level present.
const Kernels& Select(const CpuCaps& caps);

}  // namespace median
