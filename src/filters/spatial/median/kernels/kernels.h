// Median's kernels: one band of one plane (or of one field of a plane), and the
// split of packed frames into three planes and the merge back.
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

// Three 8-bit planes with a pitch each.
struct PlaneSet {
  uint8_t* plane[3];
  int64_t pitch[3];
};

// Packed frames: XRGB bytes B, G, R, X give planes R, G, B (0, 1, 2); YUYV
// (Y0 U Y1 V) and UYVY (U Y0 V Y1) give Y, U, V, the chroma planes
// (width + 1) / 2 wide. The routines touch only the bytes of the rows' pixels;
// merge writes X as 0 and, for an odd width, leaves the luma byte of the last
// pair's missing pixel as the frame holds it.
enum class Packing : uint8_t { Xrgb = 0, Yuyv = 1, Uyvy = 2 };
using SplitKernel = void (*)(const uint8_t* frame, int64_t framePitch, const PlaneSet& planes, int32_t width,
                             int32_t rows);
using MergeKernel = void (*)(const PlaneSet& planes, uint8_t* frame, int64_t framePitch, int32_t width,
                             int32_t rows);

struct Kernels {
  BandKernel band;
  SplitKernel split[3];  // by Packing
  MergeKernel merge[3];
};

// Each level's members for 8-bit samples.
const Kernels& Median_u8_plain();
const Kernels& Median_u8_sse2();
const Kernels& Median_u8_avx();
const Kernels& Median_u8_avx2();

// The most capable level present.
const Kernels& Select(const CpuCaps& caps);

}  // namespace median
