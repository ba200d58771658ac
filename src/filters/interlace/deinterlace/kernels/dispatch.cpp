#include "filters/interlace/deinterlace/kernels/kernels.h"

namespace deint {

RowKernels ChooseKernels(const CpuCaps& caps, RowLayout layout, bool sixteenBit) {
  const PlainKernels& plain = PlainKernelsFor(layout, sixteenBit);
  const SimdKernels* simd = caps.avx2  ? &Kernels_avx2(sixteenBit)
                            : caps.avx ? &Kernels_avx(sixteenBit)
                            : caps.sse2 ? &Kernels_sse2(sixteenBit)
                                        : nullptr;
  if (simd == nullptr) return {plain.average, plain.blend, plain.inPlace, false};
  return {simd->average, simd->blend, layout == RowLayout::Rgb ? simd->inPlaceRgb : simd->inPlace, true};
}

}  // namespace deint
