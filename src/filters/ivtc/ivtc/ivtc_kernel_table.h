// The analysis members a Start picks for this processor, each with the job
// code its pass runs under: the conversions, the HD resample and the comb-map
// filter for any width, the comb, sum and SAD passes for the width measured.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/cpu.h"

namespace ivtc {

template <typename Fn>
struct PickedPass {
  Fn kernel;
  uint8_t code;
};

struct KernelTable {
  int32_t width;  // the comb, sum and SAD members take this width
  PickedPass<PackedToRgbFn> yuyvToRgb, uyvyToRgb;
  Planar420ToRgbFn planar420ToRgb;
  Planar420ToRgbFn planar420ToRgbStreamed;  // for an image that is not read again soon
  ResampleHdFn resampleHd;
  MapFilterKernels mapFilter;
  PickedPass<CombDifferenceFn> comb;
  PickedPass<MapSumFn> sum;
  PickedPass<MapSumHistogramFn> sumHistogram;
  PickedPass<FieldSadFn> sad;
};

// Each pass by preference, an instruction set used where its own flag is set
// (whatever the flags of the others) and its members take the width: AVX
// (its 32-byte members where the flags also have AVX2), SSE2, integer SSE,
// plain. The 16- and 32-byte comb members need an even width, the sums and
// SAD a multiple of 4; the integer-SSE SAD steps two pixels on even widths,
// one on odd ones. Integer SSE has no conversions, resample or map filter.
KernelTable PickKernelTable(const CpuCaps& caps, int32_t width);

}  // namespace ivtc
