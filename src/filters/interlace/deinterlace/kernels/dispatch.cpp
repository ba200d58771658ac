/*
 * Chooses a frame's row functions by CPU level, layout and sample depth, and the count to call
 * them with. The simd flag Select returns has to be the one given to RowCount, or a row is
 * processed in the wrong unit.
 */
#include "filters/interlace/deinterlace/kernels/kernels.h"

namespace deint {

RowKernels Select(const CpuCaps& caps, RowLayout layout, bool sixteenBit) {
  const PlainKernels& plain = PlainKernelsFor(layout, sixteenBit);
  const SimdKernels* simd = nullptr;
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      simd = sixteenBit ? &Deinterlace_u16_avx2() : &Deinterlace_u8_avx2();
      break;
    case CpuLevel::Avx:
      simd = sixteenBit ? &Deinterlace_u16_avx() : &Deinterlace_u8_avx();
      break;
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      simd = sixteenBit ? &Deinterlace_u16_sse2() : &Deinterlace_u8_sse2();
      break;
    case CpuLevel::Plain:
      return {plain.average, plain.blend, plain.inPlace, false};
  }
  return {simd->average, simd->blend, layout == RowLayout::Rgb ? simd->inPlaceRgb : simd->inPlace, true};
}

int32_t RowCount(bool simd, RowLayout layout, int32_t width, int32_t rowBytes) {
  if (simd) return rowBytes;
  // Two pixels share a packed 4:2:2 group, so an odd width rounds up: 5 pixels make 3 groups.
  return layout == RowLayout::Packed422 ? (width + 1) / 2 : width;
}

}  // namespace deint
