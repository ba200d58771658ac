// AutoYUY2's chroma up-sampling: each 4:2:0 chroma plane becomes a 4:2:2
// plane of twice the height, by one of four rules, into planar 4:2:2 or packed
// YUYV/UYVY; luma is carried over unchanged.
//
// Every output chroma row i (0 <= i < H, K = H / 2 source rows) is a blend of
// two source rows of the same column:
//   progressive: o(2m) = 3:1 (c(m), c(m-1)), o(2m+1) = 3:1 (c(m), c(m+1));
//   interlaced, per group of four rows g (fields are the even and odd rows):
//     o(4g) = 7:1 (c(2g), c(2g-2)),   o(4g+1) = 5:3 (c(2g+1), c(2g-1)),
//     o(4g+2) = 5:3 (c(2g), c(2g+2)), o(4g+3) = 7:1 (c(2g+1), c(2g+3));
// with 3:1 (a, b) = (3a + b + 2) >> 2, 5:3 (a, b) = (5a + 3b + 4) >> 3 and
// 7:1 (a, b) = (7a + b + 4) >> 3. A row beyond the frame is replaced by the
// nearest one of its field (the progressive rule: the nearest row), which is
// always the first row of the pair, so edge rows are copies.
// Automatic mode takes the interlaced value of a sample where a source sample
// that its progressive formula reads looks combed, the progressive one
// elsewhere; test mode writes a mark there instead. Both keep the interlaced
// rows in the first and last group of four.
//
// The plain kernels are the definition; the SIMD kernels give the same bytes,
// load and store unaligned and finish every row with a scalar tail, so they
// touch no byte outside a row and need no alignment. Automatic and test modes
// have plain kernels only; packed outputs have no AVX2 kernels.
#pragma once

#include <cstdint>

#include "frame/cpu.h"

namespace ay2 {

enum class Output : uint8_t { Yuyv = 0, Uyvy = 1, Planar = 2 };
enum class Mode : uint8_t { Progressive = 0, Interlaced = 1, Automatic = 2, Test = 3 };

// Three tables of `entries` values back to back: 3v, then 5v, then 7v for every
// sample value v below `entries`. The plain kernels look their weighted sums
// up in them.
template <class W>
void FillChromaWeightTables(W* tables, uint32_t entries) {
  for (uint32_t v = 0; v < entries; ++v) {
    tables[v] = static_cast<W>(3 * v);
    tables[entries + v] = static_cast<W>(5 * v);
    tables[2 * entries + v] = static_cast<W>(7 * v);
  }
}
inline constexpr uint32_t kWeightEntries8 = 256;
// The deep tables cover every value a 16-bit word can hold, whatever the bits
// the samples are said to have: a sample above that depth still finds its entry.
inline constexpr uint32_t kWeightEntriesDeep = 65536;

// One band of one frame. Plane pointers address row 0 of the plane and pitches
// may be negative; a band reads source rows above and below its own.
struct Band {
  const uint8_t* src[3];  // Y, Cb, Cr
  int64_t srcPitch[3];
  uint8_t* dst[3];        // planar: Y, Cb, Cr; packed: the first only
  int64_t dstPitch[3];
  int32_t width;          // luma samples a row
  int32_t chromaWidth;    // (width + 1) / 2
  int32_t height;         // luma rows, a multiple of 4, at least 8
  int32_t first, end;     // the band's destination rows, multiples of 4
};

// What the kernels of one frame share.
struct Work {
  const uint16_t* weights8;     // 3 x kWeightEntries8
  const uint32_t* weightsDeep;  // 3 x kWeightEntriesDeep
  uint8_t threshold;            // automatic and test modes, for 8-bit samples
  uint8_t bitDepth;             // of the source samples: scales the threshold and the mark
};

// The three comb-flag rows of each chroma plane for one band (automatic and
// test modes): one byte a chroma sample.
struct CombRows {
  uint8_t* cb[3];
  uint8_t* cr[3];
};

using BandKernel = void (*)(const Band& band, const Work& work, const CombRows& comb);

// The kernel of a level, or null where the level has none.
BandKernel Kernel_plain(Output output, Mode mode, bool deep);
BandKernel Kernel_sse2(Output output, Mode mode, bool deep);
BandKernel Kernel_avx(Output output, Mode mode, bool deep);
BandKernel Kernel_avx2(Output output, Mode mode, bool deep);

// The kernel of the most capable level present that has one.
BandKernel SelectKernel(const CpuCaps& caps, Output output, Mode mode, bool deep);
// Whether that kernel is a SIMD one.
bool SelectsSimd(const CpuCaps& caps, Output output, Mode mode, bool deep);

}  // namespace ay2
