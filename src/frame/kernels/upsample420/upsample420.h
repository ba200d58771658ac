// The 4:2:0 to 4:2:2 chroma up-sampling, AutoYUY2's conversion and the first
// step of IVTC's analysis copy of a 4:2:0 frame: each 4:2:0 chroma plane
// becomes a 4:2:2 plane of twice the height, by one of four rules, into planar
// 4:2:2 or packed YUYV/UYVY; luma is carried over unchanged.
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
#include "frame/row_kernel.h"

namespace upsample420 {

enum class Output : uint8_t { Yuyv = 0, Uyvy = 1, Planar = 2 };
enum class Mode : uint8_t { Progressive = 0, Interlaced = 1, Automatic = 2, Test = 3 };

// The chroma weight tables: three tables of `entries` values back to back,
// 3v, then 5v, then 7v for every sample value v below `entries`. The plain
// kernels look their weighted sums up in them.
void FillChromaWeightTables(uint16_t* tables, uint32_t entries);
void FillChromaWeightTables(uint32_t* tables, uint32_t entries);
constexpr uint32_t kWeightEntries8 = 256;
// The deep tables cover every value a 16-bit word can hold, whatever the bits
// the samples are said to have: a sample above that depth still finds its entry.
constexpr uint32_t kWeightEntriesDeep = 65536;

// What a kernel needs besides its rows.
struct UpsampleParams {
  int32_t first;      // the destination row the kernel starts at, a multiple of 4
  int32_t frameRows;  // H: the frame's luma rows and its destination chroma rows, a multiple of 4, at least 8
  // Packed kernels: row 0 of the source Cb and Cr planes.
  const uint8_t* cb;
  int64_t cbPitch;
  const uint8_t* cr;
  int64_t crPitch;
  const uint16_t* weights8;     // 3 x kWeightEntries8
  const uint32_t* weightsDeep;  // 3 x kWeightEntriesDeep
  uint8_t threshold;            // automatic and test modes, for 8-bit samples
  uint8_t bitDepth;             // of the source samples: scales the threshold and the mark
  // Automatic and test modes: three comb-flag rows a chroma plane of one
  // chroma row's samples each, for the rows the kernel writes; planar kernels
  // use the first three.
  uint8_t* comb[2][3];
};

// Planar kernels: src and dst address row 0 of one chroma plane, width is its
// samples a row. Packed kernels: src addresses row 0 of the luma plane, dst
// row 0 of the packed plane, width is the luma samples a row. Both write the
// `height` destination rows from params.first on, and read source rows above
// and below them.
using UpsampleKernel = RowKernel<UpsampleParams>;

// The kernels of one level by mode (progressive, interlaced, automatic, test);
// null where the level has none.
struct UpsampleKernels {
  UpsampleKernel planar8[4];
  UpsampleKernel planar16[4];
  UpsampleKernel yuyv[4];
  UpsampleKernel uyvy[4];

  UpsampleKernel Of(Output output, Mode mode, bool deep) const;
};
const UpsampleKernels& Upsample_plain();
const UpsampleKernels& Upsample_sse2();
const UpsampleKernels& Upsample_avx();
const UpsampleKernels& Upsample_avx2();

struct Selection {
  UpsampleKernel kernel;
  bool simd;
};
// The kernel of the most capable level present that has one.
Selection Select(const CpuCaps& caps, Output output, Mode mode, bool deep);

// One band of a frame. Plane pointers address row 0 of the plane and pitches
// may be negative.
struct Band {
  const uint8_t* src[3];  // Y, Cb, Cr
  int64_t srcPitch[3];
  uint8_t* dst[3];        // planar: Y, Cb, Cr; packed: the first only
  int64_t dstPitch[3];
  int32_t width;          // luma samples a row
  int32_t height;         // luma rows of the frame
  int32_t first, end;     // the band's destination rows, multiples of 4
};

// The band as a job runs it: planar luma rows copied, then each chroma plane
// by the kernel; packed rows by the kernel from the three planes. `params`
// gives the tables, threshold, depth and the band's comb rows (Cb, then Cr).
void RunBand(UpsampleKernel kernel, Output output, bool deep, const Band& band, UpsampleParams params);

// The entry the filters call: the band by the kernel Select gives; nothing
// where no level has one.
void Upsample(const CpuCaps& caps, Output output, Mode mode, bool deep, const Band& band,
              const UpsampleParams& params);

}  // namespace upsample420
